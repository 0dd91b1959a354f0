// The two filters' names as the host shows them, in Shift-JIS: written here once,
// apart from the libraries' own texts, so that a test catches a changed byte.
#pragma once

namespace filter_names {
constexpr char kStart[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8AJ\x8En";  // ベルモラ開始
constexpr char kApply[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds";  // ベルモラ実行
constexpr char kAuthorSuffix[] = " version 1.00 by \x83i\x83M\x83\x82";  // behind the name in the information text
}  // namespace filter_names
