-- The program's database: five tables, fields in their declared order.
-- The program never runs this file; the build tool makes the empty database from it.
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
    Class_B VARCHAR(20),
    Status_B VARCHAR(13),
    Libelle VARCHAR(32),
    Cem VARCHAR(25),
    Remarque VARCHAR(25),
    WilayaN_B VARCHAR(20),
    Num_ccp VARCHAR(20),
    numclass_B VARCHAR(3),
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
    nom VARCHAR(50),
    prenom VARCHAR(50),
    gender VARCHAR(10),
    dateN VARCHAR(10),
    jugment VARCHAR(3),
    type_numact VARCHAR(10),
    annee_insc_naiss VARCHAR(4),
    numact VARCHAR(10),
    lieuN VARCHAR(50),
    niveau VARCHAR(20),
    class VARCHAR(3),
    Filiere VARCHAR(30),
    numk VARCHAR(5),
    annee_isncp VARCHAR(10)
);
