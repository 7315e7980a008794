#!/usr/bin/python3
"""Derives the documents' Naskh face from a Debian font file.

The derived face gives every contextual form and lam-alef ligature that the source face reaches
only through its glyph substitutions the code point of its Arabic presentation form, so that a
PDF writer that maps glyphs back to text through the character map (Qt's does) writes text a
reader can search and copy. Glyph outlines, metrics and substitutions are unchanged. The face is
renamed, as the source's licence (SIL Open Font License 1.1) requires of a modified version when
the original name is reserved.

Usage: make-print-face.py SOURCE.ttf OUTPUT.ttf FAMILY
"""
import sys
import unicodedata

from fontTools.ttLib import TTFont

FORMS = {"initial": "init", "medial": "medi", "final": "fina", "isolated": "isol"}


def lookups_of(gsub, tags):
    """The lookups of the given features (any script), extension lookups unwrapped."""
    table = gsub.table
    indices = set()
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag in tags:
            indices.update(record.Feature.LookupListIndex)
    out = []
    for i in sorted(indices):
        lookup = table.LookupList.Lookup[i]
        for sub in lookup.SubTable:
            if lookup.LookupType == 7:
                out.append((sub.ExtSubTable.LookupType, sub.ExtSubTable))
            else:
                out.append((lookup.LookupType, sub))
    return out


def single_map(gsub, tag):
    mapping = {}
    for kind, sub in lookups_of(gsub, {tag}):
        if kind == 1:
            for src, dst in sub.mapping.items():
                mapping.setdefault(src, dst)
    return mapping


def ligatures(gsub):
    out = {}
    for kind, sub in lookups_of(gsub, {"rlig", "liga", "calt", "ccmp", "dlig"}):
        if kind == 4:
            for first, ligs in sub.ligatures.items():
                for lig in ligs:
                    out.setdefault(tuple([first] + list(lig.Component)), lig.LigGlyph)
    return out


def keep_composed_letters(font, gsub):
    """Drops the decompositions of letters such as alef with hamza into a letter and a mark.

    A mark drawn as a glyph of its own comes out of a PDF apart from its letter (before it, or
    after a blank), so the word is not found; the face has the composed letters' own glyphs and
    joining forms, which the shaper then uses."""
    glyphs = set(font.getGlyphOrder())
    for kind, sub in lookups_of(gsub, {"ccmp"}):
        if kind != 2:
            continue
        for glyph in list(sub.mapping):
            if glyph + ".fina" in glyphs and len(sub.mapping[glyph]) == 2:
                del sub.mapping[glyph]


def cursive_anchors(gpos):
    """Entry and exit anchors of the cursive attachment lookups, by glyph."""
    out = {}
    for lookup in gpos.table.LookupList.Lookup:
        for sub in lookup.SubTable:
            kind = lookup.LookupType
            if kind == 9:
                sub, kind = sub.ExtSubTable, sub.ExtSubTable.LookupType
            if kind != 3:
                continue
            for glyph, record in zip(sub.Coverage.glyphs, sub.EntryExitRecord):
                point = lambda a: (a.XCoordinate, a.YCoordinate) if a else None
                out.setdefault(glyph, (point(record.EntryAnchor), point(record.ExitAnchor)))
    return out


def add_composite(font, name, parts):
    """A composite glyph of the given glyphs at the given horizontal offsets."""
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

    glyph = Glyph()
    glyph.numberOfContours = -1
    glyph.components = []
    for part, x in parts:
        component = GlyphComponent()
        component.glyphName, component.x, component.y, component.flags = part, x, 0, 0
        glyph.components.append(component)
    order = font.getGlyphOrder()
    font["glyf"].glyphs[name] = glyph
    font["glyf"].glyphOrder = order + [name]
    font.setGlyphOrder(order + [name])
    hmtx = font["hmtx"].metrics
    advance = max(x + hmtx[part][0] for part, x in parts)
    glyph.recalcBounds(font["glyf"])
    hmtx[name] = (advance, glyph.xMin if hasattr(glyph, "xMin") else 0)
    return name


def main():
    source, output, family = sys.argv[1], sys.argv[2], sys.argv[3]
    font = TTFont(source)
    cmap = font.getBestCmap()
    gsub = font["GSUB"] if "GSUB" in font else None
    if gsub:
        keep_composed_letters(font, gsub)
    forms = {tag: single_map(gsub, tag) if gsub else {} for tag in FORMS.values()}
    ligs = ligatures(gsub) if gsub else {}

    def form_glyph(cp, tag):
        base = cmap.get(cp)
        if base is None:
            return None
        return forms[tag].get(base, base if tag == "isol" else None)

    added = {}
    for cp in list(range(0xFB50, 0xFE00)) + list(range(0xFE70, 0xFF00)):
        if cp in cmap:
            continue
        decomposition = unicodedata.decomposition(chr(cp)).split()
        if len(decomposition) < 2 or decomposition[0].strip("<>") not in FORMS:
            continue
        tag = FORMS[decomposition[0].strip("<>")]
        letters = [int(x, 16) for x in decomposition[1:]]
        if len(letters) == 1:
            glyph = form_glyph(letters[0], tag)
            if glyph and glyph != cmap.get(letters[0]):
                added[cp] = glyph
            continue
        # A ligature: the letters in their joined forms, then the font's ligature rule.
        n = len(letters)
        first = "init" if tag in ("isol", "init") else "medi"
        last = "fina" if tag in ("isol", "fina") else "medi"
        shapes = [first] + ["medi"] * (n - 2) + [last]
        for candidate in (
            [form_glyph(c, s) for c, s in zip(letters, shapes)],
            [cmap.get(c) for c in letters],
        ):
            if None not in candidate and tuple(candidate) in ligs:
                added[cp] = ligs[tuple(candidate)]
                break

    # A face that draws lam-alef as two glyphs joined by cursive attachment (a lam before alef,
    # an alef after lam) gets one composite glyph of the pair, as the shaper places it, under the
    # ligature's code point. The report engine draws the composite in place of the pair, so that
    # the pair's text, lam and alef, is written once and whole.
    if "glyf" in font and "GPOS" in font:
        anchors = cursive_anchors(font["GPOS"])
        pairs = []
        for alef, cp in ((0x0627, 0xFEFB), (0x0623, 0xFEF7), (0x0625, 0xFEF9), (0x0622, 0xFEF5)):
            pairs.append(("uni0644.init.preAlef", "uni%04X.fina.postLamIni" % alef, cp))
            pairs.append(("uni0644.medi.preAlef", "uni%04X.fina.postLamMed" % alef, cp + 1))
        for lam, alef, cp in pairs:
            if cp in added or lam not in anchors or alef not in anchors:
                continue
            exit_anchor, entry_anchor = anchors[lam][1], anchors[alef][0]
            if exit_anchor is None or entry_anchor is None or exit_anchor[1] != entry_anchor[1]:
                continue
            added[cp] = add_composite(font, "zarvik.lamAlef.%04X" % cp,
                                      [(alef, 0), (lam, entry_anchor[0] - exit_anchor[0])])

    for table in font["cmap"].tables:
        if table.isUnicode():
            if table.format == 4 or table.format == 12:
                for cp, glyph in added.items():
                    table.cmap.setdefault(cp, glyph)

    # Graphite's tables hold data for every glyph and are not read by Qt: they go.
    for tag in ("Silf", "Glat", "Gloc", "Feat", "Sill", "Silt", "hdmx", "LTSH", "VDMX"):
        if tag in font:
            del font[tag]

    # The new name, everywhere the family is named.
    name = font["name"]
    style = name.getDebugName(2) or "Regular"
    ps = family.replace(" ", "") + "-" + style.replace(" ", "")
    for record in list(name.names):
        if record.nameID in (16, 17, 18, 21, 22):
            name.removeNames(nameID=record.nameID)
    for nid, value in ((1, family), (2, style), (3, ps + "; derived for Zarvik"),
                       (4, family + " " + style), (6, ps)):
        name.removeNames(nameID=nid)
        name.setName(value, nid, 3, 1, 0x409)
        name.setName(value, nid, 1, 0, 0)
    font.save(output)
    print("%s: %d presentation forms added" % (output, len(added)))


if __name__ == "__main__":
    main()
