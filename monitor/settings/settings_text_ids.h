#pragma once

// String table numbers of the parameter dialog's messages and status texts.
namespace settings_str {
inline constexpr int kCaption = 131;
inline constexpr int kCannotOpen = 150;
inline constexpr int kNextWaitRange = 601;
inline constexpr int kBlockSizeRange = 602;
inline constexpr int kBlockCountRange = 603;
inline constexpr int kStartBlockRange = 604;
inline constexpr int kFirmwareFailed = 605;
inline constexpr int kTipBlockBytes = 606;
inline constexpr int kTipBlockCount = 607;
inline constexpr int kSearching = 608;
inline constexpr int kFinishOk = 609;
inline constexpr int kFinishNg = 610;
inline constexpr int kStopped = 611;
inline constexpr int kSearchRun = 612;
inline constexpr int kSearchStop = 613;
inline constexpr int kSettingsFilter = 614;
// The values of a settings file that the device cannot take.
inline constexpr int kUnsendable = 340;
// The texts an integer edit shows for a value that is not an integer or out of its range.
inline constexpr int kNotInteger = 61712;
inline constexpr int kIntegerRange = 61713;
}  // namespace settings_str
