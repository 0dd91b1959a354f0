// What the start filter shows the user, in Shift-JIS: written here once, apart from
// the library's own texts, so that a test catches a changed byte.
#pragma once

namespace shown_texts {
constexpr char kBoxTitle[] = "Velmora";  // the message box's caption
constexpr char kOpenTitle[] = "\x83r\x83\x62\x83g\x83}\x83\x62\x83v\x82\xF0\x8AJ\x82\xAD";  // ビットマップを開く
constexpr char kSelectButton[] = "\x83t\x83@\x83\x43\x83\x8B\x91I\x91\xF0";                  // ファイル選択
// 読み込んだファイルの形式が正しくありません。
constexpr char kBadFormat[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x83t\x83@\x83\x43\x83\x8B\x82\xCC\x8C`\x8E\xAE\x82\xAA\x90\xB3\x82\xB5"
    "\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
}  // namespace shown_texts
