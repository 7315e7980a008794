-- The program's database: five tables, fields in their declared order.
-- The program never runs this file; the build tool makes the empty database from it.
-- The widths are the program's own (SQLite stores any length): a file made with narrower
-- widths works unchanged. The digitization table copies the ministry's workbook, whose texts
-- run longer than the register's ("السنة الثالثة ابتدائي", classes such as "1أ/2").
CREATE TABLE Benefis (
    Num INTEGER PRIMARY KEY AUTOINCREMENT,
    Num_EXNais VARCHAR(10),
    Categ VARCHAR(25),
    Nom_B VARCHAR(20),
    Prenom_B VARCHAR(30),
    NomPer_B VARCHAR(25),
    DateN_B VARCHAR(10),
    Num_Dosier INTEGER,
    LieuN_B VARCHAR(20),
    Class_B VARCHAR(40),
    Status_B VARCHAR(13),
    Libelle VARCHAR(32),
    Cem VARCHAR(25),
    Remarque VARCHAR(25),
    WilayaN_B VARCHAR(20),
    Num_ccp VARCHAR(20),
    numclass_B VARCHAR(10),
    numidscol VARCHAR(16),
    Nommer_B VARCHAR(25),
    Nomwassi VARCHAR(25),
    Prenomwassi VARCHAR(30),
    Numidwassi VARCHAR(18),
    cleccp VARCHAR(2)
);
CREATE TABLE Categorie (
    Num_C INTEGER,
    Categ VARCHAR(25)
);
CREATE TABLE etablis (
    Code_E INTEGER,
    Libelle VARCHAR(32)
);
CREATE TABLE INFO (
    NumMica INTEGER,
    DirectionG VARCHAR(50),
    NomEtab VARCHAR(50),
    Annee_Sch VARCHAR(9),
    Wilaya VARCHAR(20),
    Commune VARCHAR(20),
    Montant INTEGER,
    Daira VARCHAR(20)
);
CREATE TABLE rakmana (
    ideleve VARCHAR(20),
    nom VARCHAR(100),
    prenom VARCHAR(100),
    gender VARCHAR(100),
    dateN VARCHAR(100),
    jugment VARCHAR(100),
    type_numact VARCHAR(100),
    annee_insc_naiss VARCHAR(100),
    numact VARCHAR(100),
    lieuN VARCHAR(100),
    niveau VARCHAR(100),
    class VARCHAR(100),
    Filiere VARCHAR(100),
    numk VARCHAR(100),
    annee_isncp VARCHAR(100)
);
