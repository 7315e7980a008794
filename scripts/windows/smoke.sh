#!/usr/bin/env bash
# Smoke run of the Windows package under Wine and Xvfb, as a clerk would use it:
#   bash scripts/windows/smoke.sh dist/Zarvik-win64.zip SHOTS
# unpacks the zip into a folder named "منحة 2026", seeds its database, starts Zarvik.exe and goes
# through the splash, the main menu, the register, an import of a workbook, a form printed to
# PDF, a backup and a restore, and the exit; a screenshot of each step lands in SHOTS. Fails
# when a step does not show its window or leave its file. Needs xdotool, xvfb, openbox.
set -euo pipefail
zip=$(realpath "$1")
shots=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d /tmp/zarvik-smoke.XXXXXX)
folder="$work/منحة 2026"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
app="$folder/Zarvik"

# A seeded database: the school, two categories, two establishments, 40 beneficiaries.
python3 - "$app/DB5000.db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("""
INSERT INTO Categorie VALUES (1,'يتيم'),(2,'معوز');
INSERT INTO etablis VALUES (1,'مدرسة ابن باديس'),(2,'متوسطة الأمير عبد القادر');
INSERT INTO INFO VALUES (12345,'مديرية التربية لولاية الجزائر','مدرسة النور الابتدائية',
  '2025/2026','الجزائر','باب الوادي',0,'باب الوادي');
""")
family = ["بن علي", "بوزيد", "خليفة", "مرابط", "بلقاسم", "زروقي", "حداد", "قاسي"]
given = ["محمد", "أحمد", "فاطمة", "زهرة", "يوسف", "سعيد", "مريم", "عبد الرحمن"]
for i in range(40):
    nom = family[i % 8]
    db.execute(
        "INSERT INTO Benefis (Num_Dosier,Categ,Nom_B,Prenom_B,NomPer_B,DateN_B,LieuN_B,Class_B,"
        "Libelle,Num_ccp,cleccp,numidscol) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
        (i + 1, "يتيم" if i % 3 else "معوز", nom, given[(i * 3) % 8],
         given[(i + 1) % 8] + " " + nom, "%02d/%02d/2015" % (1 + i % 28, 1 + i % 12),
         "الجزائر", "ثالثة", "مدرسة ابن باديس", str(1000000 + i * 37), "%02d" % (10 + i),
         str(1000000000000000 + i)))
db.commit()
EOF

# A digitization workbook: the sheet "Eleve", a title row, then five pupils.
python3 - "$work/workbook.xlsx" <<'EOF'
import sys, zipfile
from xml.sax.saxutils import escape
rows = [["رقم التعريف", "اللقب", "الإسم", "الجنس", "تاريخ الميلاد"]]
for i, (nom, prenom) in enumerate([("بن علي", "محمد"), ("بوزيد", "فاطمة"), ("خليفة", "يوسف"),
                                   ("مرابط", "زهرة"), ("قاسي", "مريم")]):
    rows.append([str(1234567890123450 + i), nom, prenom, "ذكر" if i % 2 == 0 else "أنثى",
                 "%02d/03/2015" % (i + 1)])
def cell(r, c, v):
    return '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % ("ABCDE"[c], r, escape(v))
sheet = "".join('<row r="%d">%s</row>' % (r + 1, "".join(cell(r + 1, c, v) for c, v in enumerate(row)))
                for r, row in enumerate(rows))
files = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Eleve" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + sheet + '</sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in files.items():
        z.writestr(name, text)
EOF

export ZARVIK_SMOKE_APP="$app" ZARVIK_SMOKE_WORK="$work" ZARVIK_SMOKE_SHOTS="$shots"
export WINEPREFIX=${WINEPREFIX:-/var/cache/zarvik-win/wineprefix}
unset ZARVIK_WINE_PATH # the package must find every DLL of its own
timeout 600 xvfb-run -a -s "-screen 0 1366x768x24" bash "$here/smoke-steps.sh"
echo "Smoke run passed; screenshots in $shots"
rm -rf "$work"
