/* The authority-key-identifier visitor: stores each field's contents in the
 * record it is bound to; a field reported twice is refused. */
#include "certificate_parser.h"

typedef AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface Interface;
typedef AsndCertificateExtensionAuthorityKeyIdentifierVisitor Visitor;

/* Returns the visitor only when it, the reported value and the bound record are all non-null; each
   callback turns NULL into asndErrInvalidArgument. The cast assumes the interface came from a
   Visitor set up by AsndCertificateExtensionAuthorityKeyIdentifierVisitorInit. */
static Visitor* bound(Interface* visitor, const CBS* value)
{
    if (visitor == NULL || value == NULL || ((Visitor*)visitor)->parsedExtension == NULL)
        return NULL;
    return (Visitor*)visitor;
}

/* A second report of the same field is asndErrInvalidFormat and leaves the first stored value in
   place. */
static AsndResult store_once(int* seen, CBS* field, const CBS* value)
{
    if (*seen)
        return asndErrInvalidFormat;
    *field = *value;
    *seen = 1;
    return asndErrOk;
}

static AsndResult OnKeyIdentifier(Interface* visitor, CBS* keyIdentifier)
{
    Visitor* self = bound(visitor, keyIdentifier);
    if (self == NULL)
        return asndErrInvalidArgument;
    return store_once(&self->isKeyIdentifier, &self->parsedExtension->keyIdentifier, keyIdentifier);
}

static AsndResult OnAuthorityCertIssuer(Interface* visitor, CBS* authorityCertIssuer)
{
    Visitor* self = bound(visitor, authorityCertIssuer);
    if (self == NULL)
        return asndErrInvalidArgument;
    return store_once(&self->isAuthorityCertIssuer, &self->parsedExtension->authorityCertIssuer, authorityCertIssuer);
}

static AsndResult OnAuthorityCertSerialNumber(Interface* visitor, CBS* authorityCertSerialNumber)
{
    Visitor* self = bound(visitor, authorityCertSerialNumber);
    if (self == NULL)
        return asndErrInvalidArgument;
    return store_once(&self->isAuthorityCertSerialNumber, &self->parsedExtension->authorityCertSerialNumber,
                      authorityCertSerialNumber);
}

/* Positional initializer: the order must follow the fields of the vtbl type, or each reported
   value lands in the wrong record member. */
static const AsndCertificateExtensionAuthorityKeyIdentifierVisitorVtbl
    certificateExtensionAuthorityKeyIdentifierVisitorInterfaceVtbl = {
        OnKeyIdentifier,
        OnAuthorityCertIssuer,
        OnAuthorityCertSerialNumber,
};

/* A null record is accepted here, but then every callback returns asndErrInvalidArgument. The seen
   flags are reset, so re-initialising lets one visitor fill a fresh record; fields never reported
   keep whatever the record held before. */
void AsndCertificateExtensionAuthorityKeyIdentifierVisitorInit(Visitor* visitor,
                                                               AsndParsedExtensionAuthorityKeyIdentifier* record)
{
    if (visitor == NULL)
        return;
    visitor->base.vtbl = &certificateExtensionAuthorityKeyIdentifierVisitorInterfaceVtbl;
    visitor->parsedExtension = record;
    visitor->isKeyIdentifier = 0;
    visitor->isAuthorityCertIssuer = 0;
    visitor->isAuthorityCertSerialNumber = 0;
}
