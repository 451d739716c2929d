"""Copy an OpenType font with its 'tnum' forms made the default, under a new family name.

Inter's digits are proportional unless the 'tnum' feature is on, and Qt 6.4 cannot switch
OpenType features on, so the "Inter Tabular" files are Inter with the tabular forms mapped
in place of the default ones. Run by hand when the Inter files change (needs fontTools):

    for w in Regular Medium SemiBold Bold; do
        python3 freeze_tnum.py inter/Inter-$w.otf inter-tabular/InterTabular-$w.otf "Inter Tabular"
    done
"""
import sys
from fontTools.ttLib import TTFont

src, dst, family = sys.argv[1], sys.argv[2], sys.argv[3]
font = TTFont(src)
gsub = font["GSUB"].table
subst = {}
for rec in gsub.FeatureList.FeatureRecord:
    if rec.FeatureTag != "tnum":
        continue
    for li in rec.Feature.LookupListIndex:
        lookup = gsub.LookupList.Lookup[li]
        for st in lookup.SubTable:
            st = getattr(st, "ExtSubTable", st)  # extension lookups
            subst.update(getattr(st, "mapping", {}))  # single substitutions
for table in font["cmap"].tables:
    for cp, glyph in list(table.cmap.items()):
        if 0x20 <= cp < 0x7F and glyph in subst:
            table.cmap[cp] = subst[glyph]

name = font["name"]
style = name.getDebugName(17) or name.getDebugName(2)  # e.g. "Semi Bold"
ribbi = style in ("Regular", "Bold", "Italic", "Bold Italic")
ps = family.replace(" ", "") + "-" + style.replace(" ", "")
for rec in name.names:
    if rec.nameID == 1:
        rec.string = family if ribbi else f"{family} {style}"
    if rec.nameID == 3:
        rec.string = ps
    if rec.nameID == 4:
        rec.string = f"{family} {style}"
    if rec.nameID == 6:
        rec.string = ps
    if rec.nameID == 16:
        rec.string = family
if "CFF " in font:
    font["CFF "].cff.fontNames = [ps]
font.save(dst)
print(f"{dst}: {len(subst)} tnum substitutions applied")
