#pragma once
// The faces both windows are drawn in. The named Windows faces are rarely installed here, so each
// falls back to the nearest installed face of its kind at the same pixel size.

#include <QFont>

[[nodiscard]] QFont sansFont(int pixels);  // "MS Sans Serif"
[[nodiscard]] QFont serifFont(int pixels); // "Times New Roman"
