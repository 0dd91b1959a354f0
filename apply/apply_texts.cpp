#include "apply/apply_texts.h"

namespace apply_texts {
const char kFilterName[] = "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds";  // ベルモラ実行
const char kInformation[] =
    "\x83x\x83\x8B\x83\x82\x83\x89\x8E\xC0\x8Ds version 1.00 by \x83i\x83M\x83\x82";  // ベルモラ実行 version 1.00 by ナギモ
}  // namespace apply_texts
