/*
 * Brings the command's text into the form its terminal takes, with one implementation for Windows
 * and one for other systems. On Windows plug-in text passes unchanged, and under wine the output
 * streams convert it; elsewhere the streams are the plain ones and each plug-in text is converted
 * by itself. Either conversion gives back its input unchanged when it fails.
 */
#include "testhost/command/terminal_text.h"

#include <cstdio>
#include <iostream>
#include <streambuf>

#if defined(_WIN32)
#include <windows.h>

// Goes through UTF-16, calling each conversion twice: first without a buffer to learn the length,
// then to fill one. MB_ERR_INVALID_CHARS makes a malformed byte fail the call instead of being
// replaced.
std::string AnsiToUtf8(const std::string& text) {
    if (text.empty()) return text;
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (wideLength <= 0) return text;
    std::wstring wide(size_t(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &wide[0], wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return text;
    std::string converted(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &converted[0], length, nullptr, nullptr);
    return converted;
}

namespace {
bool RunsUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and the one in Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Whole lines, so that no double-byte character is split between two conversions.
class Utf8LineBuffer : public std::streambuf {
public:
    explicit Utf8LineBuffer(std::FILE* file) : file_(file) {}
    // Writes out a last line that had no newline.
    ~Utf8LineBuffer() override { sync(); }

protected:
    // No put area is ever set, so every character arrives here singly.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
        pending_ += traits_type::to_char_type(c);
        if (c == '\n') sync();
        return c;
    }
    int sync() override {
        if (pending_.empty()) return 0;
        const std::string converted = AnsiToUtf8(pending_);
        pending_.clear();
        const bool written = std::fwrite(converted.data(), 1, converted.size(), file_) == converted.size();
        std::fflush(file_);
        return written ? 0 : -1;
    }

private:
    std::FILE* file_;
    std::string pending_;
};
}  // namespace

std::string PluginTextForTerminal(const std::string& text) { return text; }

TerminalStreams OpenTerminalStreams() {
    if (!RunsUnderWine()) return {&std::cout, &std::cerr};
    // Static, because the caller keeps pointers to the streams; the buffers come first so that
    // they outlive the streams using them.
    static Utf8LineBuffer outBuffer(stdout), errBuffer(stderr);
    static std::ostream out(&outBuffer), err(&errBuffer);
    return {&out, &err};
}
#else
#include <iconv.h>

std::string PluginTextForTerminal(const std::string& text) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == iconv_t(-1)) return text;
    // Three bytes for each input byte are enough: a half-width kana grows from one byte to three,
    // and a double-byte character also needs at most three.
    std::string converted(text.size() * 3 + 1, '\0');
    char* in = const_cast<char*>(text.data());
    char* outAt = &converted[0];
    size_t inLeft = text.size(), outLeft = converted.size();
    const bool whole = iconv(converter, &in, &inLeft, &outAt, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(converter);
    if (!whole) return text;
    converted.resize(converted.size() - outLeft);
    return converted;
}

TerminalStreams OpenTerminalStreams() { return {&std::cout, &std::cerr}; }
#endif
