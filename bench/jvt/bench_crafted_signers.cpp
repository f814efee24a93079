// check_gost on signatures crafted to be costly (not a test).
//
//   bench_crafted_signers [signer infos] [rounds] [program]
//
// Two groups of crafted signatures, each check timed (the best of |rounds|
// runs, default 3) against a check of the plain file with a normal
// one-signer catalog of the build's demo hierarchy in the same run, the
// checks taking turns.
//
// Foreign chains: every crafted signer info (default 1,500 of them) names
// the leaf of a self-made chain of ten certificates under a foreign
// self-signed root (all shipped in the signature) and carries a time-stamp
// token, so that the check reaches chain building for each one:
//   - a hash catalog given with --registry that lists the checked file;
//   - the same signer infos as an embedded container at the end of the
//     checked file, whose digest matches, checked with a normal catalog of
//     that file;
//   - a catalog holding 150 distinct foreign chains of ten certificates, the
//     signer infos spread evenly over their leaves.
// Target: ratio <= 3.
//
// Shapes aimed at the trusted root, made with the craft kit (through the
// demo tool, which holds the hierarchy's keys), each about 2 MB:
//   - 1,024 fillers (certificates in the root's name whose signatures do not
//     verify, each named by one signer info), then a self-made chain of ten
//     under the root's name named by signer infos up to the size, then the
//     genuine signer info;
//   - 1,024 fillers, then copies of the genuine signer info;
//   - copies of the genuine signer info alone;
//   - 40 fillers (within the bound), then the chain, then the genuine one;
//   - forged copies of the genuine signer info (a signature value of its own
//     each), then the genuine one;
// each as the catalog (--registry), as the embedded container of the
// checked file (checked with the normal catalog, which does not list it) and
// as the revocation database (--crl). Target: at most 3 s and at most 60
// times the normal check.
// |program| times another build of the program in place of this one's (one
// that trusts the same demo root: a build from other sources configured with
// this build's anchors), for a before-and-after table.
// Exits 1 when a target is missed or a check ends with another exit code
// than expected.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "ChildRun.h"
#include "cert_builder.h"
#include "cmskit.h"
#include "craftkit.h"
#include "jvt.h"
#include "jvt_container.h"
#include "nstdc.h"
#include "test_signer.h"

namespace
{

namespace fs = boost::filesystem;
namespace cb = nvs::certbuilder;
namespace kit = nvs::cmskit;
using Bytes = std::vector<std::uint8_t>;
using nvs::testsigner::SigningKey;
using Clock = std::chrono::steady_clock;

constexpr int kChainLength = 10;
constexpr int kForeignChains = 150;
constexpr std::size_t kFileSize = 64 * 1024;
constexpr double kTarget = 3.0;

using bench::Run;
using bench::runProgram;

void writeFile(const fs::path& path, const Bytes& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
    {
        if (out != nullptr)
            std::fclose(out);
        throw std::runtime_error("cannot write " + path.string());
    }
    std::fclose(out);
}

// The mixed file name of an ASCII name: lower-cased, UTF-16LE, one zero unit.
Bytes mixedName(const std::string& name)
{
    Bytes mixed;
    for (char c : name)
    {
        mixed.push_back(static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        mixed.push_back(0);
    }
    mixed.push_back(0);
    mixed.push_back(0);
    return mixed;
}

// A SignedData element whose signer infos are those of |signedData| repeated
// in turn until there are |count|: each signer info is signed once, however
// many copies the signature holds.
Bytes withSignerInfos(const Bytes& signedData, std::size_t count)
{
    const std::vector<Bytes> signers = nvs::craftkit::SignerInfosOf(signedData);
    std::vector<Bytes> repeated;
    for (std::size_t i = 0; i < count; ++i)
        repeated.push_back(signers[i % signers.size()]);
    return nvs::craftkit::WithSignerInfos(signedData, repeated);
}

// One key per level of a chain, shared by every chain: certificates differ
// in names, serial numbers and key identifiers, which is all chain building
// looks at before any signature.
struct Keys
{
    std::vector<SigningKey> level;
    SigningKey tsa = SigningKey::generate("GOST2012-256-A");
    Keys()
    {
        for (int i = 0; i < kChainLength; ++i)
            level.push_back(SigningKey::generate("GOST2012-256-A"));
    }
};

Bytes keyId(int chain, int level)
{
    Bytes id(20, 0xC0);
    id[0] = static_cast<std::uint8_t>(chain >> 8);
    id[1] = static_cast<std::uint8_t>(chain);
    id[2] = static_cast<std::uint8_t>(level);
    return id;
}

struct ForeignChain
{
    std::vector<Bytes> certificates;  // leaf first, the foreign root last
    kit::SignerPlan signer;
};

// A self-made chain of kChainLength certificates: root (level 0), its
// intermediates and the leaf (level kChainLength - 1), with a time-stamp
// authority under the same root.
ForeignChain foreignChain(const Keys& keys, int chain)
{
    const std::string prefix = "Crafted " + std::to_string(chain) + " level ";
    std::vector<cb::CertificateDescription> descriptions;
    for (int level = 0; level < kChainLength; ++level)
    {
        const std::string name = prefix + std::to_string(level);
        cb::CertificateDescription d = level == 0
                                           ? cb::rootDescription(keys.level[0], name)
                                           : cb::issuedDescription(keys.level[level], name, keys.level[level - 1],
                                                                   prefix + std::to_string(level - 1));
        d.serial = {0x11, static_cast<std::uint8_t>(chain >> 8), static_cast<std::uint8_t>(chain),
                    static_cast<std::uint8_t>(level)};
        d.subjectKeyIdentifier = cb::KeyIdentifier{keyId(chain, level)};
        d.authorityKeyIdentifier = cb::KeyIdentifier{keyId(chain, level == 0 ? 0 : level - 1)};
        if (level < kChainLength - 1)
        {
            d.basicConstraints = cb::BasicConstraints{};
            d.keyUsage = cb::KeyUsage{{cb::kKeyCertSign, cb::kCrlSign}};
        }
        else
        {
            d.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}};
        }
        descriptions.push_back(d);
    }
    cb::CertificateDescription tsa = cb::issuedDescription(keys.tsa, prefix + "TSA", keys.level[0], prefix + "0");
    tsa.authorityKeyIdentifier = cb::KeyIdentifier{keyId(chain, 0)};
    tsa.extendedKeyUsage = cb::OidList{{cb::oid::kTimeStamping}, true};

    ForeignChain out;
    for (auto it = descriptions.rbegin(); it != descriptions.rend(); ++it)
        out.certificates.push_back(cb::build(*it));
    const Bytes tsaCertificate = cb::build(tsa);
    // Neither the leaf's signature nor the token's is ever checked: the
    // content chain reaches no trusted root. Any key will do, and the token
    // need not ship its authority's chain.
    const auto anyKey = std::make_shared<SigningKey>(SigningKey::generate("GOST2012-256-A"));
    out.signer = kit::ValidSigner({out.certificates.front(), anyKey}, {tsaCertificate, anyKey}, {});
    return out;
}

// A signed data over |contentType| and |content| with |signerInfos| signer
// infos spread over |chains|, every chain's certificates shipped.
Bytes craftedSignedData(const std::vector<ForeignChain>& chains, const Bytes& contentType, const Bytes& content,
                        std::size_t signerInfos)
{
    kit::SignedDataPlan plan;
    plan.contentType = contentType;
    plan.content = content;
    for (const ForeignChain& chain : chains)
    {
        plan.certificates.insert(plan.certificates.end(), chain.certificates.begin(), chain.certificates.end());
        plan.signers.push_back(chain.signer);
    }
    return withSignerInfos(kit::WriteSignedData(plan), signerInfos);
}

Bytes craftedCatalog(const std::vector<ForeignChain>& chains, const Bytes& listedDigest, std::size_t signerInfos)
{
    const Bytes content = kit::WriteHashContainer({{{}, {{listedDigest, {}}}}});
    return kit::WriteContentInfo(kit::Oid(kit::kOidSignedData),
                                 craftedSignedData(chains, kit::Oid(kit::kOidCatalogContent), content, signerInfos));
}

// |content| followed by an embedded container whose one signed data covers
// it (under the mixed file name of |name|).
Bytes withCraftedContainer(const std::vector<ForeignChain>& chains, const Bytes& content, const std::string& name,
                           std::size_t signerInfos)
{
    const Bytes embedded = kit::WriteEmbeddedContent(kit::AlgorithmIdentifier(kit::Oid(kit::kOidStreebog256)),
                                                     kit::CatalogDigest(content, mixedName(name)));
    const Bytes payload = kit::WriteEmbeddedPayload(
        {craftedSignedData(chains, kit::Oid(kit::kOidEmbeddedContent), embedded, signerInfos)});
    std::uint8_t* container = nullptr;
    std::size_t size = 0;
    JvtInitializeLibrary();
    const JvtResult framed =
        JvtConvertPayloadToContainer(payload.data(), payload.size(), JvtContainerEncodingBinary, &container, &size);
    JvtDeInitializeLibrary();
    if (framed != jvtOk)
        throw std::runtime_error("cannot frame the container");
    Bytes file = content;
    file.insert(file.end(), container, container + size);
    NstdcFree(container);
    return file;
}

void signCatalog(const fs::path& directory, const std::string& catalog, const std::string& file)
{
    if (runProgram({NVS_V3DEMO_TOOL, "sign-catalog", NVS_V3_DEMO_DIR, catalog, file}, directory).exitCode != 0)
        throw std::runtime_error("signing " + file + " failed");
}

// The demo tool's crafted signatures: |what| and its arguments.
void craft(const fs::path& directory, const std::string& shape, const std::vector<std::string>& what)
{
    std::vector<std::string> arguments{NVS_V3DEMO_TOOL, "crafted", NVS_V3_DEMO_DIR, shape};
    arguments.insert(arguments.end(), what.begin(), what.end());
    if (runProgram(arguments, directory).exitCode != 0)
        throw std::runtime_error("crafting " + shape + " failed");
}

constexpr double kCraftedSeconds = 3.0;
constexpr double kCraftedRatio = 60.0;
constexpr std::size_t kCraftedBytes = 2000000;

struct Shape
{
    const char* what;
    const char* name;
    std::string shape;  // the demo tool's
    bool refused;       // by the bound on signature checks
};

// Keeps the smallest times of the runs that end as expected; a run that
// does not is kept only when no run did.
void keepBest(Run& best, const Run& run, int expectedExit, bool first)
{
    if (first || (best.exitCode != expectedExit && run.exitCode == expectedExit))
    {
        best = run;
    }
    else if (run.exitCode == expectedExit)
    {
        best.seconds = std::min(best.seconds, run.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
    }
}

struct Case
{
    std::string what;
    std::vector<std::string> arguments;
    int expectedExit;
    Run best;
};

std::string s_program = NVS_SIGNATURE_CHECK_PROGRAM;

std::vector<std::string> check(const std::string& file, const std::string& registry)
{
    return {s_program, "check_gost", "--file", file, "--registry", registry};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t signerInfos = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1500;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (argc > 3)
        s_program = fs::absolute(argv[3]).string();
    if (signerInfos == 0 || rounds <= 0)
    {
        std::fprintf(stderr, "usage: bench_crafted_signers [signer infos] [rounds] [program]\n");
        return 2;
    }
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("nvs-crafted-%%%%-%%%%");
    int status = 0;
    try
    {
        fs::create_directories(scratch);
        std::mt19937_64 rng(3410);
        Bytes plain(kFileSize);
        for (auto& b : plain)
            b = static_cast<std::uint8_t>(rng());
        writeFile(scratch / "plain.bin", plain);
        signCatalog(scratch, "plain.cat", "plain.bin");
        const Bytes listed = kit::CatalogDigest(plain, mixedName("plain.bin"));

        std::printf("crafting %zu signer infos over chains of %d certificates...\n", signerInfos, kChainLength);
        std::fflush(stdout);
        const Keys keys;
        const std::vector<ForeignChain> one = {foreignChain(keys, 0)};
        const Bytes catalog = craftedCatalog(one, listed, signerInfos);
        writeFile(scratch / "crafted.cat", catalog);
        writeFile(scratch / "embedded.bin", withCraftedContainer(one, plain, "embedded.bin", signerInfos));
        signCatalog(scratch, "embedded.cat", "embedded.bin");
        std::vector<ForeignChain> many;
        for (int i = 0; i < kForeignChains; ++i)
            many.push_back(foreignChain(keys, i + 1));
        const Bytes manyCatalog = craftedCatalog(many, listed, std::max<std::size_t>(signerInfos, kForeignChains));
        writeFile(scratch / "chains.cat", manyCatalog);
        std::printf("crafted catalog %zu bytes, %d-chain catalog %zu bytes\n", catalog.size(), kForeignChains,
                    manyCatalog.size());

        Case baseline{"plain file, normal one-signer catalog", check("plain.bin", "plain.cat"), 0, {}};
        std::vector<Case> crafted = {
            {"crafted catalog (--registry)", check("plain.bin", "crafted.cat"), 41, {}},
            {"crafted embedded container, normal catalog", check("embedded.bin", "embedded.cat"), 0, {}},
            {std::to_string(kForeignChains) + " foreign chains in a catalog", check("plain.bin", "chains.cat"), 41, {}},
        };
        std::vector<Case*> all{&baseline};
        for (Case& c : crafted)
            all.push_back(&c);
        // Shapes aimed at the trusted root, in each place a check meets one.
        const std::string size = ",bytes=" + std::to_string(kCraftedBytes);
        const Shape kShapes[] = {
            {"1,024 fillers, a self-made ten-chain, the genuine signer info", "fillers-chain",
             "fillers=1024,chain=1,genuine=1" + size, true},
            {"1,024 fillers, copies of the genuine signer info", "fillers-copies", "fillers=1024,genuine=1" + size,
             true},
            {"copies of the genuine signer info", "copies", "genuine=1" + size, false},
            {"40 fillers, a self-made ten-chain, the genuine signer info", "few-fillers-chain",
             "fillers=40,chain=1,genuine=1" + size, false},
            {"1,900 forged copies of the genuine signer info, then it", "forged", "forged=1900,genuine=1", true},
        };
        std::printf("crafting %zu shapes of about %zu bytes each...\n", std::size(kShapes), kCraftedBytes);
        std::fflush(stdout);
        std::vector<Case> shaped;
        for (const Shape& shape : kShapes)
        {
            const std::string name = shape.name;
            craft(scratch, shape.shape, {"catalog", name + ".cat", "plain.bin"});
            craft(scratch, shape.shape, {"embedded", "plain.bin", name + ".bin"});
            craft(scratch, shape.shape, {"revocation-db", name + ".crl"});
            shaped.push_back({std::string(shape.what) + ", as the catalog",
                              check("plain.bin", name + ".cat"),
                              shape.refused ? 41 : 0,
                              {}});
            shaped.push_back({std::string(shape.what) + ", as the embedded container",
                              check(name + ".bin", "plain.cat"),
                              shape.refused ? 41 : 0,
                              {}});
            std::vector<std::string> withCrl = check("plain.bin", "plain.cat");
            withCrl.insert(withCrl.end(), {"--crl", name + ".crl"});
            shaped.push_back(
                {std::string(shape.what) + ", as the revocation database", withCrl, shape.refused ? 255 : 0, {}});
        }
        for (Case& c : shaped)
            all.push_back(&c);

        runProgram(baseline.arguments, scratch);  // into the page cache
        // The checks take turns, so that a change in the load of a shared
        // machine falls on all of them alike.
        for (int round = 0; round < rounds; ++round)
            for (Case* c : all)
                keepBest(c->best, runProgram(c->arguments, scratch), c->expectedExit, round == 0);

        std::printf("check_gost, %zu signer infos per crafted signature (best of %d runs each)\n", signerInfos, rounds);
        std::printf("%s: wall %.3f s, CPU %.3f s, exit %d\n", baseline.what.c_str(), baseline.best.seconds,
                    baseline.best.cpuSeconds, baseline.best.exitCode);
        if (baseline.best.exitCode != baseline.expectedExit)
            status = 1;
        for (const Case& c : crafted)
        {
            const double wallRatio = c.best.seconds / baseline.best.seconds;
            const double cpuRatio = c.best.cpuSeconds / baseline.best.cpuSeconds;
            const bool exitRight = c.best.exitCode == c.expectedExit;
            std::printf("%s: wall %.3f s, CPU %.3f s, exit %d (expected %d)\n"
                        "  ratio wall %.2f, CPU %.2f (target <= %.0f: %s)\n",
                        c.what.c_str(), c.best.seconds, c.best.cpuSeconds, c.best.exitCode, c.expectedExit, wallRatio,
                        cpuRatio, kTarget, wallRatio <= kTarget ? "met" : "NOT met");
            if (!exitRight || wallRatio > kTarget)
                status = 1;
        }
        std::printf("\nshapes aimed at the trusted root (target <= %.0f s and <= %.0fx the normal check)\n",
                    kCraftedSeconds, kCraftedRatio);
        for (const Case& c : shaped)
        {
            const double wallRatio = c.best.seconds / baseline.best.seconds;
            const bool met = c.best.seconds <= kCraftedSeconds && wallRatio <= kCraftedRatio;
            const bool exitRight = c.best.exitCode == c.expectedExit;
            std::printf("%s: wall %.3f s, CPU %.3f s, exit %d (expected %d), ratio %.1f: %s\n", c.what.c_str(),
                        c.best.seconds, c.best.cpuSeconds, c.best.exitCode, c.expectedExit, wallRatio,
                        met ? "met" : "NOT met");
            if (!exitRight || !met)
                status = 1;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench_crafted_signers: %s\n", e.what());
        status = 2;
    }
    boost::system::error_code ignored;
    fs::remove_all(scratch, ignored);
    return status;
}
