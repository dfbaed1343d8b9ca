// The property bag against the plain way of holding the same values: Clone of a bag of 60 mixed
// values beside a deep copy of a std::map of owned value objects, typed reads, and walking a tag
// enumerator. The run ends with the ratio of Clone to the deep copy. Every call's result is
// checked: a failing one stops its benchmark with an error and fails the program.
#include "bench_support.h"

#include "confixcpp/com_ptr.h"
#include "confixcpp/propbag/dynamic_property_bag.h"

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxpropbag.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Text = std::basic_string<OLECHAR>;

constexpr int kValues = 60;
constexpr uint32_t kFirstTag = 0x1001000;
constexpr uint32_t kTagStep = 0x1000;
constexpr GUID kGuid = {
    0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};

const OLECHAR* const kTexts[] = {OLESTR("PCIe-KX16 host card"), OLESTR("Quorvix"),
                                 OLESTR("26.3.0f238"), OLESTR("PXI chassis slot 4, bridge 2")};

uint32_t tagOf(int index)
{
    return kFirstTag + uint32_t(index) * kTagStep;
}

// A new bag, called through its interface as a host calls it; null, and the benchmark stopped,
// when it cannot be made.
CQVComPtr<IcxSysPropertyBag4> newBag(benchmark::State& state)
{
    CQVComPtr<CcxDynamicPropertyBagObject> bag;
    if (!qvbench::succeeded(state, CcxDynamicPropertyBagObject::CreateInstance(bag),
                            "CreateInstance"))
        return {};
    return bag;
}

HRESULT setValue(IcxSysPropertyBag4& bag, int i)
{
    const uint32_t tag = tagOf(i);
    switch (i % 7) {
    case 0:
        return bag.SetBool(tag, i % 2);
    case 1:
        return bag.SetLong(tag, -i);
    case 2:
        return bag.SetULong(tag, uint32_t(i) * 1000);
    case 3:
        return bag.SetDouble(tag, i * 0.5);
    case 4:
        return bag.SetGuid(tag, kGuid);
    case 5:
        return bag.SetString(tag, kTexts[i % 4]);
    default:
        return bag.SetTimestamp(tag, {uint64_t(i) << 40, 3800000000 + i});
    }
}

// Value i has the type code i % 7 + 1, as an item's bag mixes them; null, and the benchmark
// stopped, when the bag cannot be filled.
CQVComPtr<IcxSysPropertyBag4> mixedBag(benchmark::State& state)
{
    CQVComPtr<IcxSysPropertyBag4> bag = newBag(state);
    if (!bag) return {};
    for (int i = 0; i < kValues; ++i)
        if (!qvbench::succeeded(state, setValue(*bag.Get(), i), "Set")) return {};
    return bag;
}

// The reference: the same values as owned, polymorphic value objects in a std::map.
struct ReferenceValue {
    virtual ~ReferenceValue() = default;
    virtual std::unique_ptr<ReferenceValue> copy() const = 0;
};

template <typename T> struct ReferenceOf final : ReferenceValue {
    explicit ReferenceOf(T v) : value(std::move(v)) {}
    std::unique_ptr<ReferenceValue> copy() const override
    {
        return std::make_unique<ReferenceOf>(value);
    }
    T value;
};

using ReferenceMap = std::map<uint32_t, std::unique_ptr<ReferenceValue>>;

template <typename T> std::unique_ptr<ReferenceValue> referenceOf(T value)
{
    return std::make_unique<ReferenceOf<T>>(std::move(value));
}

ReferenceMap mixedMap()
{
    ReferenceMap values;
    for (int i = 0; i < kValues; ++i) {
        std::unique_ptr<ReferenceValue> value;
        switch (i % 7) {
        case 0:
            value = referenceOf(bool(i % 2));
            break;
        case 1:
            value = referenceOf(int32_t(-i));
            break;
        case 2:
            value = referenceOf(uint32_t(i) * 1000);
            break;
        case 3:
            value = referenceOf(i * 0.5);
            break;
        case 4:
            value = referenceOf(kGuid);
            break;
        case 5:
            value = referenceOf(Text(kTexts[i % 4]));
            break;
        case 6:
            value = referenceOf(cxSysAttrTimestampUTC{uint64_t(i) << 40, 3800000000 + i});
            break;
        }
        values.emplace(tagOf(i), std::move(value));
    }
    return values;
}

ReferenceMap deepCopy(const ReferenceMap& source)
{
    ReferenceMap copy;
    for (const auto& [tag, value] : source)
        copy.emplace_hint(copy.end(), tag, value->copy());
    return copy;
}

void BM_BagClone(benchmark::State& state)
{
    CQVComPtr<IcxSysPropertyBag4> bag = mixedBag(state);
    if (!bag) return;
    for (auto _ : state) {
        IcxSysPropertyBag* copy = nullptr;
        if (!qvbench::succeeded(state, bag->Clone(&copy), "Clone")) break;
        benchmark::DoNotOptimize(copy);
        copy->Release();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BagClone);

void BM_ReferenceMapDeepCopy(benchmark::State& state)
{
    const ReferenceMap values = mixedMap();
    for (auto _ : state) {
        ReferenceMap copy = deepCopy(values);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReferenceMapDeepCopy);

void BM_BagGetString(benchmark::State& state)
{
    CQVComPtr<IcxSysPropertyBag4> bag = mixedBag(state);
    if (!bag) return;
    const uint32_t tag = tagOf(5);
    for (auto _ : state) {
        BSTR text = nullptr;
        if (!qvbench::succeeded(state, bag->GetString(tag, &text), "GetString")) break;
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    }
}
BENCHMARK(BM_BagGetString);

void BM_BagGetLong(benchmark::State& state)
{
    CQVComPtr<IcxSysPropertyBag4> bag = mixedBag(state);
    if (!bag) return;
    const uint32_t tag = tagOf(1);
    for (auto _ : state) {
        int32_t value = 0;
        if (!qvbench::succeeded(state, bag->GetLong(tag, &value), "GetLong")) break;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_BagGetLong);

// Walks all 4,000 tags, state.range(0) per Next.
void BM_TagEnumNext(benchmark::State& state)
{
    constexpr uint32_t kTags = 4000;
    CQVComPtr<IcxSysPropertyBag4> bag = newBag(state);
    if (!bag) return;
    for (uint32_t i = 0; i < kTags; ++i)
        if (!qvbench::succeeded(state, bag->SetULong(i * 3, i), "SetULong")) return;
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    if (!qvbench::succeeded(state, bag->EnumTags(tags.Put()), "EnumTags")) return;
    const uint32_t batch = uint32_t(state.range(0));
    std::vector<uint32_t> out(batch);
    for (auto _ : state) {
        if (!qvbench::succeeded(state, tags->Reset(), "Reset")) break;
        uint32_t fetched = 0;
        uint32_t total = 0;
        HRESULT result = S_OK;
        while ((result = tags->Next(batch, out.data(), &fetched)) == S_OK)
            total += fetched;
        total += fetched;
        // The walk ends with S_FALSE, every tag seen; a failure ends it too.
        if (!qvbench::check(state, result == S_FALSE && total == kTags, "Next")) break;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTags);
}
BENCHMARK(BM_TagEnumNext)->Arg(1)->Arg(64);

} // namespace

int main(int argc, char** argv)
{
    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    if (exitCode != 0) return exitCode;
    qvbench::printRatio(reporter, "Clone / reference deep copy (CPU time)", "BM_BagClone",
                        "BM_ReferenceMapDeepCopy", "cpu_time");
    return 0;
}
