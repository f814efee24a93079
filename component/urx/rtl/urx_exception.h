// The framework's exceptions. An exception carries its source location and,
// from the first message or property on, a context shared by all its copies:
// the narrow message, the cached what() text, a call stack and the property
// bag. urx::Exception adds a UTF-16 description; a result-code exception
// keeps its code in the bag as "urx.result".
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "atomic_ops.h"
#include "basic_string.h"
#include "basic_string_view.h"
#include "exception_properties.h"
#include "intrusive_ptr.h"
#include "optional_t.h"
#include "result_code.h"
#include "string_t.h"

namespace urx
{

// counted_base: the reference count of a shared object, starting at Initial.
template <class Derived, uint32_t Initial> class counted_base
{
public:
    counted_base() noexcept = default;
    counted_base(const counted_base&) = delete;
    counted_base& operator=(const counted_base&) = delete;

    uint32_t add_ref() noexcept { return AtomicInc(&m_ref); }
    uint32_t release() noexcept { return AtomicDec(&m_ref); }

private:
    volatile uint32_t m_ref = Initial;
};

template <class T> class shared_object : public T, public counted_base<shared_object<T>, 1>
{
};

// make_shared: a new shared object with its one reference held by the
// returned pointer; std::bad_alloc when no memory is left.
template <class T> inline intrusive_ptr<shared_object<T>> make_shared()
{
    intrusive_ptr<shared_object<T>> result;
    result.attach(new shared_object<T>());
    return result;
}

template <class T> inline uint32_t intrusive_ptr_add_ref(shared_object<T>* p) noexcept
{
    return p->add_ref();
}

template <class T> inline uint32_t intrusive_ptr_release(shared_object<T>* p) noexcept
{
    const uint32_t ref = p->release();
    if (ref == 0)
        delete p;
    return ref;
}

class exception;
inline result_t get_result_code(const exception& e) noexcept;

class exception : public std::exception
{
public:
    struct ctx
    {
        string what;
        string formattedWhat;
        call_stack callStack;
        property_bag properties;
        types::string8_t sourceFileStorage;
    };
    using ctx_ptr = intrusive_ptr<shared_object<ctx>>;

    // For a capture of call stacks, should one be added.
    static constexpr uint32_t SkipFrames = 3;

    explicit exception(const source_location& source) noexcept : m_source(source) {}

    // From a message and pairs of a property info and its value.
    template <class... InfosAndValues, class = std::enable_if_t<sizeof...(InfosAndValues) % 2 == 0>>
    exception(const source_location& source, string_view message, const InfosAndValues&... infosAndValues)
        : m_source(source)
    {
        context().what.append(message.data(), message.size());
        set_error_info(infosAndValues...);
    }

    exception(const exception& other) noexcept : std::exception(other), m_source(other.m_source), m_ctx(other.m_ctx) {}
    exception& operator=(const exception& other) noexcept
    {
        m_source = other.m_source;
        m_ctx = other.m_ctx;
        return *this;
    }
    ~exception() override = default;

    const source_location& source() const noexcept { return m_source; }

    // what: "Unknown exception" without a context, else formatted_what().
    const char* what() const noexcept override
    {
        if (!m_ctx)
            return "Unknown exception";
        return formatted_what();
    }

    property_bag& properties() { return context().properties; }
    property_bag_view properties() const noexcept
    {
        return m_ctx ? static_cast<property_bag_view>(m_ctx->properties) : property_bag_view();
    }

    ctx& context()
    {
        if (!m_ctx)
            m_ctx = make_shared<ctx>();
        return *m_ctx;
    }

    // formatted_what: the cached text, built on first use; the raw message
    // when building fails (the next call tries again).
    const char* formatted_what() const noexcept;

    // get_error_info: the property of that kind, or empty; never creates the
    // context.
    template <class Info> optional_t<typename Info::get_type> get_error_info() const noexcept
    {
        const property_bag_view bag = properties();
        if (const auto* stored = bag.template try_get<typename Info::stored_type>(Info::name()))
            return optional_t<typename Info::get_type>(Info::get(*stored));
        return optional_t<typename Info::get_type>();
    }

    // set_error_info: pairs of a property info and its value.
    void set_error_info() {}
    template <class Info, class Value, class... Rest>
    void set_error_info(const Info&, const Value& value, const Rest&... rest)
    {
        properties().add(Info::name(), Info::to_any(value), Info::code);
        set_error_info(rest...);
    }

protected:
    void set_source(const source_location& source) noexcept { m_source = source; }

private:
    void format_what(string& out) const;

    source_location m_source;
    ctx_ptr m_ctx;
};

class Exception : public exception
{
public:
    Exception(const source_location& source, types::string16_t description) noexcept
        : exception(source), m_description(std::move(description))
    {
    }

    // From a message and property infos with their values; no description.
    template <class... InfosAndValues, class = std::enable_if_t<sizeof...(InfosAndValues) % 2 == 0>>
    Exception(const source_location& source, string_view message, const InfosAndValues&... infosAndValues)
        : exception(source, message, infosAndValues...)
    {
    }

    Exception(const Exception& other) : exception(other), m_description(other.m_description) {}
    ~Exception() override = default;

    const types::string16_t& Description() const noexcept { return m_description; }

    virtual types::string16_t Text() const { return m_description; }

    // DisplayText: Text(), ". At ", the file, "(", the line, ") "; empty when
    // memory runs out. A file text the current C locale cannot decode throws
    // std::bad_cast.
    types::string16_t DisplayText() const;

    void SetSourceLocation(const source_location& source) noexcept { set_source(source); }

protected:
    types::string16_t m_description;
};

// ExceptionBase: a step of the class tree that adds only its own type.
template <class Derived, class Base> class ExceptionBase : public Base
{
public:
    using Base::Base;
    ExceptionBase(const ExceptionBase&) = default;
    ~ExceptionBase() override = default;
};

class ResultCodeException : public ExceptionBase<ResultCodeException, Exception>
{
    using base = ExceptionBase<ResultCodeException, Exception>;

public:
    ResultCodeException(const source_location& source, result_t code, const types::string16_t& description)
        : base(source, types::string16_t(description))
    {
        SetResultCode(code);
    }
    ResultCodeException(const source_location& source, result_t code, types::string16_t&& description)
        : base(source, std::move(description))
    {
        SetResultCode(code);
    }
    template <class... InfosAndValues, class = std::enable_if_t<sizeof...(InfosAndValues) % 2 == 0>>
    ResultCodeException(const source_location& source, string_view message, const InfosAndValues&... infosAndValues)
        : base(source, message, infosAndValues...)
    {
    }
    ResultCodeException(const ResultCodeException&) = default;
    ~ResultCodeException() override = default;

    result_t ResultCode() const noexcept { return get_result_code(*this); }
    void SetResultCode(result_t code) { set_error_info(propinfo::result(), code); }
    // ResultMessage: the code's message, one UTF-16 unit per byte.
    types::string16_t ResultMessage() const;

    // Text: the description, ": " when it is not empty, "0x" and eight
    // lower-case hexadecimal digits, " (", the message, ")".
    types::string16_t Text() const override;
};

class SystemException : public ExceptionBase<SystemException, ResultCodeException>
{
    using base = ExceptionBase<SystemException, ResultCodeException>;

public:
    SystemException(const source_location& source, result_t code, const types::string16_t& description)
        : base(source, code, description)
    {
    }
    SystemException(const SystemException&) = default;
    ~SystemException() override = default;
};

namespace datetime
{
class TimeSystemError : public SystemException
{
public:
    TimeSystemError(const source_location& source, result_t code, const types::string16_t& description)
        : SystemException(source, code, description)
    {
    }
    TimeSystemError(const TimeSystemError&) = default;
    ~TimeSystemError() override = default;
};
}  // namespace datetime

// get_result_code: "urx.result", else "os.result", else "os.module_result"
// mapped to a result code, else eExceptionHasNoResultCode. The value is
// returned as stored, also when it is not negative.
inline result_t get_result_code(const exception& e) noexcept
{
    if (const auto code = e.get_error_info<propinfo::result>())
        return code->get();
    if (const auto system = e.get_error_info<posix::propinfo::system_result>())
        return system->result();
    if (const auto module = e.get_error_info<posix::propinfo::module_result>())
        return module->result();
    return result_code::eExceptionHasNoResultCode;
}

namespace legacy_exception_details
{
struct error_info_source_location_t
{
};
}  // namespace legacy_exception_details

template <class Tag> struct error_info;

template <> struct error_info<legacy_exception_details::error_info_source_location_t>
{
    source_location m_value;
};

using error_info_source_location = error_info<legacy_exception_details::error_info_source_location_t>;

// Sets the location of an exception inside a throw expression.
template <class E, class = decltype(std::declval<E&>().SetSourceLocation(std::declval<source_location>()))>
inline E&& operator<<(E&& e, const error_info_source_location& info) noexcept
{
    e.SetSourceLocation(info.m_value);
    return std::forward<E>(e);
}

}  // namespace urx
