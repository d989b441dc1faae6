#include "platform/Cp950.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

// One converter per thread and direction: iconv descriptors keep state and are not shared.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter()
    {
        if (Valid()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

private:
    iconv_t cd_;
};

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

// Bytes of a CP950 character that cannot be converted: a lead byte with the trail byte after
// it, else the single byte (so a broken lead byte does not swallow a line end).
std::size_t Cp950Skip(std::string_view rest)
{
    return (rest.size() >= 2 && IsLeadByte(static_cast<unsigned char>(rest[0])) &&
            IsTrailByte(static_cast<unsigned char>(rest[1])))
               ? 2
               : 1;
}

// Bytes of a UTF-8 sequence that cannot be converted: the whole sequence when its lead byte
// and continuation bytes are well formed, else the single byte.
std::size_t Utf8Skip(std::string_view rest)
{
    auto c = static_cast<unsigned char>(rest[0]);
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
    if (c >= 0xF5) len = 1;
    if (len > rest.size()) return 1;
    for (std::size_t i = 1; i < len; ++i)
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    return len;
}

// Converts all of `in`; what cannot be converted becomes one '?' per character. The output
// grows by at most maxGrowth bytes per input byte.
std::string Convert(Converter& cv, std::string_view in, std::size_t maxGrowth, std::size_t (*skip)(std::string_view),
                    bool* lossy = nullptr)
{
    std::string out;
    if (lossy) *lossy = false;
    if (in.empty()) return out;
    if (!cv.Valid()) {
        out.assign(in.size(), '?');
        if (lossy) *lossy = true;
        return out;
    }
    ::iconv(cv.Get(), nullptr, nullptr, nullptr, nullptr);   // start from the initial state
    out.resize(in.size() * maxGrowth + 8);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (::iconv(cv.Get(), &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG || dstLeft == 0) break;   // cannot happen with the growth bound; stop safely
        // EILSEQ (invalid or unmappable) and EINVAL (cut off at the end): one '?', then go on.
        std::size_t n = skip(std::string_view(src, srcLeft));
        if (lossy) *lossy = true;
        *dst++ = '?';
        --dstLeft;
        src += n;
        srcLeft -= n;
        ::iconv(cv.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace

std::string Cp950ToUtf8(std::string_view cp950)
{
    thread_local Converter cv("UTF-8", "CP950");
    return Convert(cv, cp950, 4, Cp950Skip);   // a one-byte character never needs more than 4
}

std::string Utf8ToCp950(std::string_view utf8)
{
    thread_local Converter cv("CP950", "UTF-8");
    return Convert(cv, utf8, 2, Utf8Skip);
}

std::optional<std::string> Utf8ToCp950Strict(std::string_view utf8)
{
    thread_local Converter cv("CP950", "UTF-8");
    bool lossy = false;
    std::string out = Convert(cv, utf8, 2, Utf8Skip, &lossy);
    if (lossy) return std::nullopt;
    return out;
}

std::size_t Cp950FitLength(std::string_view cp950, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < cp950.size()) {
        std::size_t len = IsLeadByte(static_cast<unsigned char>(cp950[i])) ? 2 : 1;
        if (i + len > cp950.size() || i + len > maxBytes) break;   // a cut-off lead byte is left out too
        i += len;
    }
    return i;
}

} // namespace platform
