// The apply filter's texts, as the exact Shift-JIS bytes the host shows.
#pragma once

namespace apply_texts {
constexpr char kFilterName[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds";  // ベルモラ実行
constexpr char kInformation[] =
    "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds version 1.00 by \x83i\x83M\x83\x82";  // ベルモラ実行 version 1.00 by ナギモ
// The partner filter, found by this name among the host's filters.
constexpr char kStartFilterName[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8AJ\x8En";  // ベルモラ開始
}  // namespace apply_texts
