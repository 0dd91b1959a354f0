// The apply filter's texts, as the exact Shift-JIS bytes the host shows. Defined once,
// in apply_texts.cpp.
#pragma once

namespace apply_texts {
extern const char kFilterName[];  // ベルモラ実行
extern const char kInformation[];  // ベルモラ実行 version 1.00 by ナギモ
}  // namespace apply_texts
