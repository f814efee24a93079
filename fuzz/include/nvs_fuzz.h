// What every fuzz target repeats: the oracle's trap, and the comparisons its
// oracles make, which say what differed before they trap; a library set up
// once; the input cut into fields and exactly sized copies; and the reads a
// byte-source callback makes over those copies. Header-only and free of any
// library, so that targets and their seed makers can share it.
#ifndef NVS_FUZZ_H
#define NVS_FUZZ_H

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace nvs_fuzz
{

// check traps when |condition| is false: a broken oracle stops the fuzzer on
// the input that broke it. Where two things are compared, the helpers below
// also say what differed.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// fail writes |format| and its arguments, as printf does, and a line end to
// standard error, then traps: the crash report starts with what the oracle
// found, not only where.
[[noreturn]] __attribute__((format(printf, 1, 2))) inline void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    __builtin_trap();
}

// checkEqual traps unless |a| and |b|, two answers that must agree (one
// question put two ways, or a value against the one it must be), are equal,
// and says |what| and both. They are integers, enumerations or truth values of
// one type; a caller casts where its two differ.
template <typename T> void checkEqual(T a, T b, const char* what)
{
    static_assert(std::is_integral<T>::value || std::is_enum<T>::value, "checkEqual compares numbers");
    if (a == b)
        return;
    using Number =
        typename std::conditional_t<std::is_enum<T>::value, std::underlying_type<T>, std::common_type<T>>::type;
    if (std::is_signed<Number>::value)
        fail("%s: %lld against %lld", what, static_cast<long long>(a), static_cast<long long>(b));
    fail("%s: %llu against %llu", what, static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
}

// checkSameBytes traps unless the |aSize| bytes at |a| and the |bSize| bytes
// at |b| are the same bytes, and says |what|, the first byte that differs and
// both sizes.
inline void checkSameBytes(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize, const char* what)
{
    const size_t common = std::min(aSize, bSize);
    size_t at = 0;
    while (at < common && a[at] == b[at])
        ++at;
    if (at < common)
        fail("%s: byte %zu is 0x%02x against 0x%02x (%zu and %zu bytes)", what, at, a[at], b[at], aSize, bSize);
    if (aSize != bSize)
        fail("%s: %zu bytes against %zu, alike up to the shorter", what, aSize, bSize);
}

// The same for two runs of bytes that have data() and size(): vectors,
// strings, the framework's blobs and ranges.
template <typename A, typename B> void checkSameBytes(const A& a, const B& b, const char* what)
{
    static_assert(sizeof(*a.data()) == 1 && sizeof(*b.data()) == 1, "checkSameBytes compares bytes");
    checkSameBytes(reinterpret_cast<const uint8_t*>(a.data()), a.size(), reinterpret_cast<const uint8_t*>(b.data()),
                   b.size(), what);
}

// checkInside traps unless the |n| bytes at |at| lie wholly inside the |size|
// bytes at |data|, and says |what| and where both lie; no bytes (n is 0) lie
// anywhere. The views a parser hands out must point into what it was given.
inline void checkInside(const uint8_t* data, size_t size, const uint8_t* at, size_t n, const char* what)
{
    // As addresses, so that a view far outside is measured without pointer
    // arithmetic across objects.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t from = reinterpret_cast<uintptr_t>(at);
    if (n == 0 || (from >= begin && from - begin <= size && n <= size - (from - begin)))
        return;
    fail("%s: %zu bytes at %p, not inside the %zu bytes at %p", what, n, static_cast<const void*>(at), size,
         static_cast<const void*>(data));
}

// Once runs |init| the first time this call site is reached and returns its
// result then and every time after. Each lambda has a type of its own, so
// each call site keeps its own result.
template <typename Init> bool Once(Init init)
{
    static const bool result = init();
    return result;
}

// Input reads a fuzz input front to back. A take either reads all it asks
// for and advances, or reads nothing and returns false.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    // left returns the number of unread bytes; data points at the first.
    size_t left() const { return left_; }
    const uint8_t* data() const { return data_; }

    bool takeByte(uint8_t* out)
    {
        if (left_ < 1)
            return false;
        *out = data_[0];
        skip(1);
        return true;
    }

    bool takeU16Le(size_t* out) { return takeNumber(2, false, out); }
    bool takeU16Be(size_t* out) { return takeNumber(2, true, out); }
    bool takeU32Le(size_t* out) { return takeNumber(4, false, out); }

    // takeView points |out| at the next |n| bytes of the input itself.
    bool takeView(size_t n, const uint8_t** out)
    {
        if (n > left_)
            return false;
        *out = data_;
        skip(n);
        return true;
    }

    // takeCopy copies the next |n| bytes into |out|, a vector of exactly that
    // size, so that a read past them shows under AddressSanitizer.
    bool takeCopy(size_t n, std::vector<uint8_t>* out)
    {
        const uint8_t* at = nullptr;
        if (!takeView(n, &at))
            return false;
        out->assign(at, at + n);
        return true;
    }

    // restCopy copies what is left, as takeCopy does, and reads it all.
    std::vector<uint8_t> restCopy()
    {
        std::vector<uint8_t> out(data_, data_ + left_);
        skip(left_);
        return out;
    }

private:
    bool takeNumber(size_t width, bool bigEndian, size_t* out)
    {
        if (left_ < width)
            return false;
        size_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= size_t(data_[bigEndian ? width - 1 - i : i]) << (8 * i);
        *out = value;
        skip(width);
        return true;
    }

    void skip(size_t n)
    {
        data_ += n;
        left_ -= n;
    }

    const uint8_t* data_;
    size_t left_;
};

// CopyAt copies to |buffer| at most |room| bytes of |data| (|size| long) that
// lie from |offset| on, and returns how many: none at or past the end. It is
// the body of every byte-source callback of the targets.
inline size_t CopyAt(const uint8_t* data, size_t size, uint64_t offset, void* buffer, size_t room)
{
    if (offset >= size)
        return 0;
    const size_t n = std::min<uint64_t>(room, size - offset);
    if (n != 0)
        std::memcpy(buffer, data + offset, n);
    return n;
}

}  // namespace nvs_fuzz

#endif  // NVS_FUZZ_H
