/*
 * Gives icons fixed numeric codes, so that widgets can pass a picture around as a single byte. A
 * code goes to paint_icon for drawing or to icon_name for a description, and both treat a value
 * past the last icon as nothing to show rather than as a failure. The constants cover part of the
 * range; a code without one is still valid.
 */
#pragma once
// Icon codes: one byte naming one of the kit's 230 vector icons (0..229); 230 means no icon.
#include <cstdint>
#include <string_view>

namespace wenlo_kit {

using IconCode = std::uint8_t;
// Zero is a real icon, so a zero-initialised IconCode does not mean "none"; absence has to be set
// explicitly with this value.
inline constexpr IconCode kNoIcon = 230;
// Equal to kNoIcon, so `code < kIconCount` accepts 229 and rejects both 230 and the byte values
// 231 to 255.
inline constexpr int kIconCount = 230;

// The codes the kit and the application name in code.
namespace icon {
// The number selects the drawing, so changing one changes the picture: 1 falls in the 0..29 range
// of paint_icons_0, while 43 falls to paint_icons_30.
inline constexpr IconCode kSearch = 1;
inline constexpr IconCode kChevronLeft = 2;
inline constexpr IconCode kChevronRight = 3;
inline constexpr IconCode kChevronUp = 4;
inline constexpr IconCode kChevronDown = 5;
inline constexpr IconCode kArrowRight = 10;
inline constexpr IconCode kSignOut = 28;
inline constexpr IconCode kLayers = 43;
inline constexpr IconCode kZoomIn = 44;
inline constexpr IconCode kZoomOut = 45;
inline constexpr IconCode kCrosshair = 46;
inline constexpr IconCode kFolder = 50;
inline constexpr IconCode kOpenFolder = 51;
inline constexpr IconCode kTextFile = 54;
inline constexpr IconCode kNewFile = 55;
inline constexpr IconCode kCodeFile = 56;
inline constexpr IconCode kAudioFile = 57;
inline constexpr IconCode kExport = 64;
inline constexpr IconCode kSave = 65;
inline constexpr IconCode kClipboard = 68;
inline constexpr IconCode kPlus = 74;
inline constexpr IconCode kMinus = 75;
inline constexpr IconCode kClose = 76;
inline constexpr IconCode kUndo = 77;
inline constexpr IconCode kRedo = 78;
inline constexpr IconCode kDuplicate = 79;
inline constexpr IconCode kDelete = 81;
inline constexpr IconCode kPalette = 98;
inline constexpr IconCode kInkDrop = 99;
inline constexpr IconCode kFaders = 100;
inline constexpr IconCode kSliders = 101;
inline constexpr IconCode kPlay = 104;
inline constexpr IconCode kPause = 105;
inline constexpr IconCode kStop = 106;
inline constexpr IconCode kRecord = 107;
inline constexpr IconCode kJumpToStart = 108;
inline constexpr IconCode kJumpToEnd = 109;
inline constexpr IconCode kLoop = 112;
inline constexpr IconCode kMusicNotes = 115;
inline constexpr IconCode kVolume = 116;
inline constexpr IconCode kMetronome = 124;
inline constexpr IconCode kCheckMark = 131;
inline constexpr IconCode kInformation = 132;
inline constexpr IconCode kWarning = 133;
inline constexpr IconCode kAlert = 134;
inline constexpr IconCode kConfirmed = 139;
inline constexpr IconCode kActivity = 177;
inline constexpr IconCode kGauge = 183;
inline constexpr IconCode kGear = 195;
inline constexpr IconCode kGlobe = 196;
inline constexpr IconCode kClock = 197;
inline constexpr IconCode kLight = 200;
inline constexpr IconCode kDark = 201;
inline constexpr IconCode kDesktop = 202;
// The highest code named here, though 218 to 229 are icons too.
inline constexpr IconCode kSparkle = 217;
}  // namespace icon

// What the icon depicts ("search", "chevron left"); empty for codes without an icon.
std::string_view icon_name(IconCode code);

}  // namespace wenlo_kit
