"""Write "Tavrik Marks": a font of the invisible marks a text may hold, each an empty glyph that
takes no room, with a line a pixel high.

The views set names apart in direction isolates (U+2068 … U+2069), and a name may hold other
invisible marks. None of the bundled fonts carries them, so Qt would take them from whichever
system font does (Noto Sans on a desktop with the Noto fonts, none on a bare one), and a line
holding a fallback font's glyph is as tall as the tallest of its fonts: the same row would be
taller on one machine than on another. Every font the views use names this one right after its
own family, so the marks come from here on every machine and never make a line taller.

Run by hand when the set of marks changes (needs Debian's python3-fonttools):

    /usr/bin/python3 make_marks.py TavrikMarks.ttf
"""
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

# The direction marks, embeddings, overrides and isolates, and the invisible separators and
# joiners that change no shaping: zero width space, word joiner, zero width no-break space.
# (The zero width joiner and non-joiner are left to the fonts of the letters they join.)
MARKS = [0x061C, 0x200B, 0x200E, 0x200F, *range(0x202A, 0x202F), 0x2060, *range(0x2066, 0x206A), 0xFEFF]
FAMILY = "Tavrik Marks"
UNITS = 1000

builder = FontBuilder(UNITS, isTTF=True)
# HarfBuzz shows a mark as the font's space glyph, taking no room; a font without a space would
# have its marks dropped, and Qt loses its place in the text where a run's only glyphs go.
glyphs = [".notdef", "space", "mark"]
builder.setupGlyphOrder(glyphs)
builder.setupCharacterMap({0x20: "space", **{code: "mark" for code in MARKS}})
empty = TTGlyphPen(None).glyph()
builder.setupGlyf({name: empty for name in glyphs})
# The marks take no room; .notdef and the space, which no text gets from here (every font the
# views name before this one has a space), have the widths fonts give them.
builder.setupHorizontalMetrics({".notdef": (UNITS // 2, 0), "space": (UNITS // 4, 0), "mark": (0, 0)})
# One unit above the baseline and none below: the least a line can be, so that the line of any
# other font is taller.
builder.setupHorizontalHeader(ascent=1, descent=0)
builder.setupOS2(version=4, sTypoAscender=1, sTypoDescender=0, sTypoLineGap=0, usWinAscent=1, usWinDescent=0,
                 fsSelection=0x40 | 0x80)  # regular, use the typographic metrics
builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular",
                        "uniqueFontIdentifier": "TavrikMarks-Regular", "fullName": f"{FAMILY} Regular",
                        "psName": "TavrikMarks-Regular", "version": "Version 1.000"})
builder.setupPost()
builder.save(sys.argv[1])
print(f"{sys.argv[1]}: {len(MARKS)} marks")
