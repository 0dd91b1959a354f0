// The start filter's texts, as the exact Shift-JIS bytes the host shows. Defined once,
// in start_texts.cpp, so that every part of the library hands the host the same addresses.
// Its name, which the apply filter looks up too, is the pair's (pair/start_filter_name.h).
#pragma once

namespace start_texts {
extern const char kInformation[];  // ベルモラ開始 version 1.00 by ナギモ

extern const char kTrackX[];     // X座標
extern const char kTrackY[];     // Y座標
extern const char kTrackWidth[];  // 横幅
extern const char kTrackHeight[];  // 高さ
extern const char kTrackSlot[];

extern const char kCheckInsideOnly[];  // 範囲内のみフィルター
extern const char kCheckWhiteOnly[];  // 白い部分のみフィルター
extern const char kCheckPreview[];  // 範囲チェック
extern const char kCheckBitmap[];          // ビットマップ

// The message box's caption: the library's module name, without its extension.
extern const char kMessageCaption[];
extern const char kBadFormatMessage[];  // 読み込んだファイルの形式が正しくありません。

extern const char kOpenDialogTitle[];  // ビットマップを開く
extern const char kOpenDialogFilter[];  // ビットマップ ファイル(*.bmp)|*.bmp||
extern const char kOpenDialogInitialName[];
extern const char kOpenDialogDefaultExtension[];
extern const char kSlotLabelFormat[];
}  // namespace start_texts
