// The firmware package readers beside well-known code doing the same work, in the same run:
// - imageCrc32 over 1 MiB by each of its paths, beside Boost.CRC's crc_optimal with the same
//   parameters (polynomial 0x1EDC6F41, not reflected) and ISA-L's crc32_ieee, a CRC of the same
//   unreflected shape with another polynomial (0x04C11DB7), and imageCrc32 of short messages
//   (64 bytes to 16 KiB) beside ISA-L's;
// - decodeBase64 of 1 MiB of text in CR LF lines of 76 characters by each of its paths, beside
//   libb64's decoder;
// - the whole check of a package of about 64 MiB (header check and block walk with a visitor
//   that does nothing, as for a driver that loads in no time), in one pass (checkPackage) and as
//   an update does it, in two (checkPackageHeader, then loadImageBlocks), beside reading the same
//   memory once, with the most memory each holds beside the largest block.
// Every call's result is checked: a wrong one fails the run instead of reporting a time. The run
// ends with the processor, its features, the paths the dispatchers chose and the ratios.
#include "bench_support.h"

#include "deps/firmwareImageUtils/base64_paths.h"
#include "deps/firmwareImageUtils/block_text_check.h"
#include "deps/firmwareImageUtils/crc32_paths.h"
#include "deps/firmwareImageUtils/image_block_walk.h"
#include "deps/firmwareImageUtils/image_crc32.h"
#include "deps/firmwareImageUtils/package_check.h"
#include "deps/firmwareImageUtils/package_header.h"
#include "deps/firmwareImageUtils/processor_features.h"
#include "tools/kylpkg/package_writer.h"

#include <benchmark/benchmark.h>
#include <boost/crc.hpp>

extern "C" {
#include <b64/cdecode.h>
}
#include <isa-l/crc.h>

#include <cpuid.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;
using base64::eBase64Path;
using crc32::eCrcPath;

constexpr std::size_t kMiB = 1024 * 1024;

std::vector<uint8_t> randomBytes(std::size_t count, uint32_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i + 8 <= count; i += 8) {
        const uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

const std::vector<uint8_t>& crcInput()
{
    static const std::vector<uint8_t> bytes = randomBytes(kMiB, 1);
    return bytes;
}

uint32_t referenceCrc(const std::vector<uint8_t>& bytes)
{
    return crc32::imageCrc32With(eCrcPath::byteTable, bytes.data(), bytes.size());
}

using BoostCrc = boost::crc_optimal<32, 0x1EDC6F41, 0xFFFFFFFF, 0xFFFFFFFF, false, false>;

void BM_CrcBoost(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = crcInput();
    const uint32_t expected = referenceCrc(bytes);
    for (auto _ : state) {
        BoostCrc crc;
        crc.process_bytes(bytes.data(), bytes.size());
        const uint32_t result = crc.checksum();
        benchmark::DoNotOptimize(result);
        if (!qvbench::check(state, result == expected, "Boost.CRC differs from the byte table"))
            break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

// ISA-L's CRC of the same shape, checked against Boost.CRC with ISA-L's polynomial.
void BM_CrcIsal(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = crcInput();
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false> reference;
    reference.process_bytes(bytes.data(), bytes.size());
    const uint32_t expected = reference.checksum();
    for (auto _ : state) {
        const uint32_t result = crc32_ieee(0, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(result);
        if (!qvbench::check(state, result == expected, "ISA-L differs from Boost.CRC")) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

void BM_Crc(benchmark::State& state, eCrcPath path)
{
    const std::vector<uint8_t>& bytes = crcInput();
    const uint32_t expected = referenceCrc(bytes);
    for (auto _ : state) {
        const uint32_t result = crc32::imageCrc32With(path, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(result);
        if (!qvbench::check(state, result == expected, "the CRC differs from the byte table"))
            break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

// Short messages, the first bytes of the same input: where joining the folded lanes and the
// last bytes weighs as much as folding. ISA-L is the reference again; imageCrc32 runs the path
// the dispatcher chose.
constexpr int64_t kShortLengths[] = {64, 300, 1500, 4096, 16384};

void BM_CrcShortIsal(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = crcInput();
    const auto length = std::size_t(state.range(0));
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false> reference;
    reference.process_bytes(bytes.data(), length);
    const uint32_t expected = reference.checksum();
    for (auto _ : state) {
        const uint32_t result = crc32_ieee(0, bytes.data(), length);
        benchmark::DoNotOptimize(result);
        if (!qvbench::check(state, result == expected, "ISA-L differs from Boost.CRC")) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * length));
}

void BM_CrcShort(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = crcInput();
    const auto length = std::size_t(state.range(0));
    const uint32_t expected = crc32::imageCrc32With(eCrcPath::byteTable, bytes.data(), length);
    for (auto _ : state) {
        const uint32_t result = imageCrc32(bytes.data(), length);
        benchmark::DoNotOptimize(result);
        if (!qvbench::check(state, result == expected, "the CRC differs from the byte table"))
            break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * length));
}

// The image and its Base64 text as the package writer lays it out: 1 MiB of text.
struct Base64Input {
    std::vector<uint8_t> bytes = randomBytes(kMiB / 78 * 57, 2);
    std::string text = kylpkg::encodeBase64Lines(bytes.data(), bytes.size());
};

const Base64Input& base64Input()
{
    static const Base64Input input;
    return input;
}

// Each call's count is checked as it returns; the bytes of the last call after the loop, since
// comparing 0.8 MB in the loop would cost half as much as the fastest decode it measures.
void checkDecoded(benchmark::State& state, const Base64Input& input, const uint8_t* out)
{
    if (state.error_occurred()) return;
    qvbench::check(state, std::memcmp(out, input.bytes.data(), input.bytes.size()) == 0,
                   "decoded other bytes");
}

void BM_Base64Libb64(benchmark::State& state)
{
    const Base64Input& input = base64Input();
    // libb64 writes one byte past the count it answers.
    std::vector<char> out(input.bytes.size() + 1);
    for (auto _ : state) {
        base64_decodestate decoder;
        base64_init_decodestate(&decoder);
        const int written =
            base64_decode_block(input.text.data(), int(input.text.size()), out.data(), &decoder);
        benchmark::DoNotOptimize(out.data());
        if (!qvbench::check(state, std::size_t(written) == input.bytes.size(),
                            "libb64 decoded another count of bytes"))
            break;
    }
    checkDecoded(state, input, reinterpret_cast<const uint8_t*>(out.data()));
    state.SetBytesProcessed(int64_t(state.iterations() * input.text.size()));
}

void BM_Base64(benchmark::State& state, eBase64Path path)
{
    const Base64Input& input = base64Input();
    std::vector<uint8_t> out(input.bytes.size());
    for (auto _ : state) {
        tBase64State decoder;
        const int64_t written =
            base64::decodeWith(path, reinterpret_cast<const uint8_t*>(input.text.data()),
                               input.text.size(), out.data(), out.size(), decoder);
        benchmark::DoNotOptimize(out.data());
        if (!qvbench::check(state, written == int64_t(input.bytes.size()),
                            "decoded another count of bytes"))
            break;
    }
    checkDecoded(state, input, out.data());
    state.SetBytesProcessed(int64_t(state.iterations() * input.text.size()));
}

// The bytes held through operator new, and the most held since the mark was last set: the
// memory the walk takes beyond the package itself.
std::atomic<std::size_t> g_heldBytes{0};
std::atomic<std::size_t> g_mostHeldBytes{0};

void markMostHeld()
{
    g_mostHeldBytes = g_heldBytes.load();
}

// A package of sixteen 3 MiB images: about 66 MiB of text.
constexpr int kImages = 16;
constexpr std::size_t kImageBytes = 3 * kMiB;

const std::string& package()
{
    static const std::string text = [] {
        kylpkg::tPackage contents;
        contents.version = "26.3.0f238";
        for (int i = 0; i < kImages; ++i) {
            kylpkg::tPackageImage image;
            image.target = uint32_t(i);
            image.version = "1.2.3f45";
            image.bytes = randomBytes(kImageBytes, 100 + uint32_t(i));
            contents.images.push_back(std::move(image));
        }
        return kylpkg::writePackage(contents);
    }();
    return text;
}

class IgnoreBlocks final : public iImageBlockVisitor {
public:
    void visit(const tImageBlock& block) override
    {
        benchmark::DoNotOptimize(block.bytes);
        if (block.end - block.payload > m_largestBlock) m_largestBlock = block.end - block.payload;
    }
    uint32_t largestBlock() const noexcept { return m_largestBlock; }

private:
    uint32_t m_largestBlock = 0;
};

// Runs check over the package until the benchmark ends: check answers whether the package was
// accepted and every block loaded. Counts the most memory held beyond the package.
template <typename Check> void measurePackageCheck(benchmark::State& state, Check check)
{
    const std::string& text = package();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    IgnoreBlocks ignore;
    const std::size_t before = g_heldBytes;
    markMostHeld();
    for (auto _ : state)
        if (!qvbench::check(state, check(bytes, text.size(), ignore),
                            "the package was refused or a block not loaded"))
            break;
    const double extra = double(g_mostHeldBytes - before);
    state.counters["extra_bytes"] = extra;
    state.counters["largest_block"] = ignore.largestBlock();
    qvbench::check(state, extra <= ignore.largestBlock(),
                   "the check held more memory than its largest block");
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

// The header check and the walk in one pass over the package.
void BM_PackageCheckAndWalk(benchmark::State& state)
{
    measurePackageCheck(state, [](const uint8_t* bytes, std::size_t size, IgnoreBlocks& ignore) {
        const tPackageCheck check = checkPackage(bytes, size, ignore);
        return check.updateSucceeds() && check.walk.loaded == uint32_t(kImages);
    });
}

// As an update does it: the header check before anything reaches the card, then the walk.
void BM_PackageCheckThenWalk(benchmark::State& state)
{
    measurePackageCheck(state, [](const uint8_t* bytes, std::size_t size, IgnoreBlocks& ignore) {
        return checkPackageHeader(bytes, size).accepted() &&
               loadImageBlocks(bytes, size, ignore) == uint32_t(kImages);
    });
}

// Reading the same memory once, a word at a time: what no check of the package can beat.
void BM_ReferenceMemoryRead(benchmark::State& state)
{
    const std::string& text = package();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (std::size_t i = 0; i + 8 <= text.size(); i += 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

// The processor's name as it reports it (CPUID leaves 0x80000002 to 0x80000004).
std::string processorName()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0x80000000, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000004) return "?";
    char name[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002 + leaf, &eax, &ebx, &ecx, &edx);
        const unsigned words[] = {eax, ebx, ecx, edx};
        std::memcpy(name + 16 * leaf, words, sizeof words);
    }
    std::string text(name);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "?" : text.substr(first);
}

void printProcessor()
{
    const tProcessorFeatures& cpu = processorFeatures();
    const auto yes = [](bool has) { return has ? "yes" : "no"; };
    std::printf("processor: %s\n", processorName().c_str());
    std::printf("processor features: SSSE3 %s, SSE4.1 %s, SSE4.2 %s, PCLMULQDQ %s, AVX2 %s, "
                "VPCLMULQDQ %s, AVX-512F %s, AVX-512BW %s, AVX-512 VBMI %s, AVX-512 VBMI2 %s, "
                "GFNI %s\n",
                yes(cpu.ssse3), yes(cpu.sse41), yes(cpu.sse42), yes(cpu.pclmulqdq), yes(cpu.avx2),
                yes(cpu.vpclmulqdq), yes(cpu.avx512f), yes(cpu.avx512bw), yes(cpu.avx512vbmi),
                yes(cpu.avx512vbmi2), yes(cpu.gfni));
}

} // namespace

// Counting replacements of the global allocation functions; the array and sized forms come to
// these through the library's defaults.
void* operator new(std::size_t size)
{
    void* block = std::malloc(size + alignof(std::max_align_t));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    const std::size_t held = g_heldBytes += size;
    std::size_t most = g_mostHeldBytes;
    while (held > most && !g_mostHeldBytes.compare_exchange_weak(most, held)) {
    }
    return static_cast<char*>(block) + alignof(std::max_align_t);
}

void operator delete(void* pointer) noexcept
{
    if (pointer == nullptr) return;
    char* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    g_heldBytes -= size;
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
}

struct tCrcRun {
    const char* name;
    eCrcPath path;
};
const tCrcRun kCrcRuns[] = {
    {"BM_Crc/byteTable", eCrcPath::byteTable},
    {"BM_Crc/slicedTable", eCrcPath::slicedTable},
    {"BM_Crc/PCLMULQDQ", eCrcPath::carrylessMul128},
    {"BM_Crc/VPCLMULQDQ-256", eCrcPath::carrylessMul256},
    {"BM_Crc/VPCLMULQDQ-512", eCrcPath::carrylessMul512},
    {"BM_Crc/VPCLMULQDQ-512+CRC32", eCrcPath::carrylessMul512WithCrcInstruction}};

struct tBase64Run {
    const char* name;
    eBase64Path path;
};
const tBase64Run kBase64Runs[] = {{"BM_Base64/byteAtATime", eBase64Path::byteAtATime},
                                  {"BM_Base64/fourAtATime", eBase64Path::fourAtATime},
                                  {"BM_Base64/AVX2", eBase64Path::avx2},
                                  {"BM_Base64/AVX-512", eBase64Path::avx512}};

// The name of the run of the path the dispatcher chose.
template <typename Run, std::size_t count, typename Path>
const char* chosen(const Run (&runs)[count], Path selected)
{
    for (const Run& run : runs)
        if (run.path == selected) return run.name;
    return "?";
}

int main(int argc, char** argv)
{
    // Each reference right before the paths measured against it, so that they meet the same
    // load of a shared machine; only the paths this processor has.
    benchmark::RegisterBenchmark("BM_CrcBoost", BM_CrcBoost);
    benchmark::RegisterBenchmark("BM_CrcIsal", BM_CrcIsal);
    for (const tCrcRun& run : kCrcRuns)
        if (crc32::isAvailable(run.path)) benchmark::RegisterBenchmark(run.name, BM_Crc, run.path);
    for (int64_t length : kShortLengths) {
        benchmark::RegisterBenchmark("BM_CrcShortIsal", BM_CrcShortIsal)->Arg(length);
        benchmark::RegisterBenchmark("BM_CrcShort", BM_CrcShort)->Arg(length);
    }
    benchmark::RegisterBenchmark("BM_Base64Libb64", BM_Base64Libb64);
    for (const tBase64Run& run : kBase64Runs)
        if (base64::isAvailable(run.path))
            benchmark::RegisterBenchmark(run.name, BM_Base64, run.path);
    benchmark::RegisterBenchmark("BM_ReferenceMemoryRead", BM_ReferenceMemoryRead)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PackageCheckAndWalk", BM_PackageCheckAndWalk)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PackageCheckThenWalk", BM_PackageCheckThenWalk)
        ->Unit(benchmark::kMillisecond);

    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    if (exitCode != 0) return exitCode;
    printProcessor();
    std::printf("dispatcher: imageCrc32 runs %s, decodeBase64 runs %s, the block texts are checked "
                "%s\n",
                chosen(kCrcRuns, crc32::selectedPath()),
                chosen(kBase64Runs, base64::selectedPath()),
                text_check::selectedPath() == text_check::eTextCheckPath::avx512
                    ? "in one pass (AVX-512)"
                    : "by the CRC and the decoder one after the other");
    const std::string perSecond = "bytes_per_second";
    for (const tCrcRun& run : kCrcRuns) {
        qvbench::printRatio(reporter, (std::string(run.name) + " / Boost.CRC").c_str(), run.name,
                            "BM_CrcBoost", perSecond);
        qvbench::printRatio(reporter, (std::string(run.name) + " / ISA-L crc32_ieee").c_str(),
                            run.name, "BM_CrcIsal", perSecond);
    }
    qvbench::printRatio(reporter, "ISA-L crc32_ieee / Boost.CRC", "BM_CrcIsal", "BM_CrcBoost",
                        perSecond);
    for (int64_t length : kShortLengths) {
        char what[64], run[64], reference[64];
        std::snprintf(what, sizeof what, "imageCrc32 of %lld bytes / ISA-L", (long long)length);
        std::snprintf(run, sizeof run, "BM_CrcShort/%lld", (long long)length);
        std::snprintf(reference, sizeof reference, "BM_CrcShortIsal/%lld", (long long)length);
        qvbench::printRatio(reporter, what, run, reference, perSecond);
    }
    for (const tBase64Run& run : kBase64Runs)
        qvbench::printRatio(reporter, (std::string(run.name) + " / libb64").c_str(), run.name,
                            "BM_Base64Libb64", perSecond);
    qvbench::printRatio(reporter, "package check and walk in one pass / reading the package once",
                        "BM_PackageCheckAndWalk", "BM_ReferenceMemoryRead", perSecond);
    qvbench::printRatio(reporter, "package check, then walk / reading the package once",
                        "BM_PackageCheckThenWalk", "BM_ReferenceMemoryRead", perSecond);
    for (const char* run : {"BM_PackageCheckAndWalk", "BM_PackageCheckThenWalk"}) {
        const double speed = reporter.figure(run, perSecond);
        if (speed > 0) std::printf("%s: %.2f GB/s of package\n", run, speed / 1e9);
    }
    return 0;
}
