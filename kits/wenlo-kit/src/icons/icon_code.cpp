/*
 * Gives each icon code a readable English name. The code is the index into one static table, and
 * icon_name is a bounds-checked read from it. The same codes choose the drawing in paint_icon, so
 * a name and its picture are tied together by nothing but their number.
 */
#include "wenlo_kit/icons/icon_code.hpp"

#include <array>

namespace wenlo_kit {

namespace {
// The position in the list is the icon's code, and the trailing numbers are there to check it by
// eye. Inserting or removing a name in the middle shifts every later one, while paint_icon
// compares codes with fixed bounds such as 30, 50 and 74, so names and drawings would then
// disagree. The compiler refuses more names than kIconCount, but if there are fewer, the last
// entries are silently empty views. A new icon therefore needs its name at the index of its code,
// a count that includes it and a drawing under the same number.
constexpr std::array<std::string_view, kIconCount> kNames = {
    "home",  // 0
    "search",  // 1
    "chevron left",  // 2
    "chevron right",  // 3
    "chevron up",  // 4
    "chevron down",  // 5
    "double chevron left",  // 6
    "double chevron right",  // 7
    "chevrons up and down",  // 8
    "arrow left",  // 9
    "arrow right",  // 10
    "arrow up",  // 11
    "arrow down",  // 12
    "arrow up-right",  // 13
    "arrow down-left",  // 14
    "arrow turning down and right",  // 15
    "arrow turning up and left",  // 16
    "open in new window",  // 17
    "more (horizontal)",  // 18
    "more (vertical)",  // 19
    "move",  // 20
    "drag handle (vertical)",  // 21
    "drag handle (horizontal)",  // 22
    "expand",  // 23
    "shrink",  // 24
    "full screen",  // 25
    "copy",  // 26
    "sign in",  // 27
    "sign out",  // 28
    "compass",  // 29
    "grid of four",  // 30
    "left side panel",  // 31
    "right side panel",  // 32
    "top panel",  // 33
    "bottom panel",  // 34
    "resize columns",  // 35
    "resize rows",  // 36
    "three columns",  // 37
    "three rows",  // 38
    "bulleted list",  // 39
    "outline list",  // 40
    "board",  // 41
    "table",  // 42
    "layers",  // 43
    "zoom in",  // 44
    "zoom out",  // 45
    "crosshair",  // 46
    "pin",  // 47
    "unpin",  // 48
    "browser window",  // 49
    "folder",  // 50
    "open folder",  // 51
    "new folder",  // 52
    "file",  // 53
    "text file",  // 54
    "new file",  // 55
    "code file",  // 56
    "audio file",  // 57
    "image file",  // 58
    "archive file",  // 59
    "checked file",  // 60
    "download",  // 61
    "upload",  // 62
    "import",  // 63
    "export",  // 64
    "save",  // 65
    "archive box",  // 66
    "inbox",  // 67
    "clipboard",  // 68
    "clipboard with check",  // 69
    "paper clip",  // 70
    "link",  // 71
    "broken link",  // 72
    "bookmark",  // 73
    "plus",  // 74
    "minus",  // 75
    "close",  // 76
    "undo",  // 77
    "redo",  // 78
    "duplicate",  // 79
    "duplicate with plus",  // 80
    "delete",  // 81
    "edit",  // 82
    "cut",  // 83
    "eraser",  // 84
    "magic wand",  // 85
    "die",  // 86
    "split",  // 87
    "fit to width",  // 88
    "add column",  // 89
    "remove column",  // 90
    "filter",  // 91
    "sort",  // 92
    "refresh",  // 93
    "align left",  // 94
    "align centre",  // 95
    "align right",  // 96
    "text",  // 97
    "palette",  // 98
    "ink drop",  // 99
    "faders (quantize)",  // 100
    "sliders (horizontal)",  // 101
    "waveform",  // 102
    "level bars",  // 103
    "play",  // 104
    "pause",  // 105
    "stop",  // 106
    "record",  // 107
    "jump to start",  // 108
    "jump to end",  // 109
    "rewind",  // 110
    "fast forward",  // 111
    "loop",  // 112
    "repeat once",  // 113
    "shuffle",  // 114
    "music notes",  // 115
    "volume",  // 116
    "low volume",  // 117
    "mute",  // 118
    "microphone",  // 119
    "microphone off",  // 120
    "headphones",  // 121
    "loudspeaker",  // 122
    "piano keys",  // 123
    "metronome (click)",  // 124
    "add loop",  // 125
    "tuning fork",  // 126
    "MIDI socket",  // 127
    "jack plug",  // 128
    "video camera",  // 129
    "camera",  // 130
    "check mark",  // 131
    "information",  // 132
    "warning",  // 133
    "alert",  // 134
    "show",  // 135
    "hide",  // 136
    "locked",  // 137
    "unlocked",  // 138
    "confirmed",  // 139
    "error",  // 140
    "help",  // 141
    "remove",  // 142
    "add",  // 143
    "forbidden",  // 144
    "shield",  // 145
    "protected",  // 146
    "shield alert",  // 147
    "key",  // 148
    "fingerprint",  // 149
    "verified badge",  // 150
    "loading",  // 151
    "hourglass",  // 152
    "command key",  // 153
    "terminal",  // 154
    "code",  // 155
    "braces",  // 156
    "brackets",  // 157
    "bug",  // 158
    "chip",  // 159
    "memory module",  // 160
    "hard disk",  // 161
    "database",  // 162
    "server",  // 163
    "USB",  // 164
    "power plug",  // 165
    "cable",  // 166
    "wireless",  // 167
    "wireless off",  // 168
    "broadcast",  // 169
    "hierarchy",  // 170
    "branch",  // 171
    "commit",  // 172
    "merge",  // 173
    "binary",  // 174
    "QR code",  // 175
    "webhook",  // 176
    "activity",  // 177
    "trending up",  // 178
    "trending down",  // 179
    "bar chart",  // 180
    "line chart",  // 181
    "pie chart",  // 182
    "gauge",  // 183
    "percent",  // 184
    "dollar",  // 185
    "coins",  // 186
    "card",  // 187
    "receipt",  // 188
    "wallet",  // 189
    "calculator",  // 190
    "balance",  // 191
    "briefcase",  // 192
    "package",  // 193
    "shopping bag",  // 194
    "gear (settings)",  // 195
    "globe",  // 196
    "clock",  // 197
    "stopwatch",  // 198
    "calendar",  // 199
    "light",  // 200
    "dark",  // 201
    "desktop",  // 202
    "laptop",  // 203
    "phone",  // 204
    "keyboard",  // 205
    "printer",  // 206
    "cloud",  // 207
    "upload to cloud",  // 208
    "download from cloud",  // 209
    "lightning",  // 210
    "power",  // 211
    "battery",  // 212
    "notification",  // 213
    "notifications off",  // 214
    "tag",  // 215
    "hash",  // 216
    "sparkle",  // 217
    "star",  // 218
    "heart",  // 219
    "user",  // 220
    "users",  // 221
    "add user",  // 222
    "mail",  // 223
    "send",  // 224
    "message",  // 225
    "flag",  // 226
    "award",  // 227
    "flame",  // 228
    "light bulb",  // 229
};
}  // namespace

// Code 3 gives "chevron right", and a code at or beyond kIconCount gives an empty view instead of
// reading past the table. paint_icon uses the same limit and draws nothing for such a code, so the
// two agree on which codes exist. The returned view points at a string literal, so it stays valid
// for the whole run and callers may keep it without copying. The names are English and do not pass
// through the translation catalog here.
std::string_view icon_name(IconCode code) { return code < kIconCount ? kNames[code] : std::string_view(); }

}  // namespace wenlo_kit
