/*
 * Plain data with nothing to run: titles, messages and format patterns as narrow strings, the
 * non-ASCII characters spelled as byte escapes so that they do not depend on this source's
 * encoding or the compiler's character set.
 */
#include "start/start_texts.h"

namespace start_texts {
const char kInformation[] =
    "\x83x\x83\x8B\x83\x82\x83\x89\x8AJ\x8En version 1.00 by \x83i\x83M\x83\x82";  // ベルモラ開始 version 1.00 by ナギモ
const char kTrackX[] = "X\x8D\xC0\x95W";     // X座標
const char kTrackY[] = "Y\x8D\xC0\x95W";     // Y座標
const char kTrackWidth[] = "\x89\xA1\x95\x9D";  // 横幅
const char kTrackHeight[] = "\x8D\x82\x82\xB3";  // 高さ
const char kTrackSlot[] = "BMP No.";
// A hex escape takes every hex digit that follows it, so a second byte that is a letter from A to
// F, in either case, is escaped too: \x83 before a plain B would be read as the single number
// \x83B.
const char kCheckInsideOnly[] =
    "\x94\xCD\x88\xCD\x93\xE0\x82\xCC\x82\xDD\x83t\x83\x42\x83\x8B\x83^\x81[";  // 範囲内のみフィルター
const char kCheckWhiteOnly[] =
    "\x94\x92\x82\xA2\x95\x94\x95\xAA\x82\xCC\x82\xDD\x83t\x83\x42\x83\x8B\x83^\x81[";  // 白い部分のみフィルター
const char kCheckPreview[] = "\x94\xCD\x88\xCD\x83`\x83\x46\x83\x62\x83N";  // 範囲チェック
const char kCheckBitmap[] = "\x83r\x83\x62\x83g\x83}\x83\x62\x83v";          // ビットマップ
const char kMessageCaption[] = "Velmora";
const char kBadFormatMessage[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x83t\x83@\x83\x43\x83\x8B\x82\xCC\x8C`\x8E\xAE\x82\xAA\x90\xB3\x82\xB5"
    "\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // 読み込んだファイルの形式が正しくありません。
const char kOpenDialogTitle[] = "\x83r\x83\x62\x83g\x83}\x83\x62\x83v\x82\xF0\x8AJ\x82\xAD";  // ビットマップを開く
const char kOpenDialogFilter[] =
    "\x83r\x83\x62\x83g\x83}\x83\x62\x83v \x83t\x83@\x83\x43\x83\x8B(*.bmp)|*.bmp||";  // ビットマップ ファイル(*.bmp)|*.bmp||
const char kOpenDialogInitialName[] = "*.bmp";
const char kOpenDialogDefaultExtension[] = "bmp";
const char kSlotLabelFormat[] = "%d:%s";
}  // namespace start_texts
