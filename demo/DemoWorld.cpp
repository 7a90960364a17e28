/*
 * Builds a disposable folder tree that imitates a Linux home with two flight simulators, a working
 * folder and a vendor's web catalogue. Fixed tables of products and liveries supply the text of
 * the configuration files and the colours for the drawn pictures; both are gathered in memory as
 * name and content pairs, then written as plain files or packed into zip archives. BuildDemoWorld
 * drives this in order: clear the root, mark it, then write the simulators, downloads and
 * catalogue. A failed step throws std::runtime_error and leaves what was already written in place.
 */
#include "DemoWorld.h"

#include <QImage>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>
#include <zip.h>

#include "DemoArt.h"

namespace fs = std::filesystem;

namespace skinwell::demo {

namespace {

// Left in the root so a later run knows the folder is a demo world it may wipe.
constexpr const char *Marker = ".skinwell-demo-world";

// The folder as FS9 itself would see it. LayoutUnder spells the same place as a path below
// drive_c, so the two must change together or the registry will point at a folder that is not
// there.
constexpr const char *Fs9Windows = "C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9";

// Decides what differs between the simulators' aircraft: FSX gets three more keys in each section
// and a texbase folder of shared sheets.
enum class Sim { FS9, FSX };

// SectionLines, AirframeLines and WriteAircraft all read from this, so one product's cfg files
// agree on its names.
struct Product {
    std::string folder;       // aircraft folder name
    // Differs from the folder name: "Skylark-200" stands for the folder "ZVR_Skylark_200".
    std::string productValue; // the descriptors' "productfolder=" value
    std::string sim;          // the flight model's name
    std::string uiType;
    std::string typeRole;     // FSX's ui_typerole
    AirframeKind kind;
};

// The same record serves installed aircraft, downloaded packages and catalogue archives. Airline
// and flight number may be empty; their keys are then still written, with nothing after the equals
// sign.
struct Livery {
    std::string texture; // texture= value; the folder is texture.<value>
    std::string title;
    std::string variation;
    std::string atcId;
    std::string airline;
    std::string flightNumber;
    std::string description;
    // Its mark repeats atcId in these tables, so the registration painted on the aircraft matches
    // the one in the configuration.
    Scheme scheme;
};

// A package as files relative to its own folder's parent ("Pkg/installerinfo.txt").
struct FileSet {
    // Parents come before their children, and the folders get entries of their own in a zip.
    std::vector<std::string> dirs;
    // Pairs of relative path and whole content, which may be binary.
    std::vector<std::pair<std::string, std::string>> files;
};

// One catalogue line and its archive. An archive may hold several packages, and the preview is
// drawn from the first, so the list must not be empty when a preview is wanted.
struct CatalogueEntry {
    std::string name;                // shown in the livery list
    std::string archive;             // file name in skinwell/archives
    std::vector<std::pair<std::string, Livery>> packages; // package folder name, livery
    bool preview;                    // false: the record's preview address is empty
    std::string badge;
};

// The livery tables tell products apart by the address of these two objects, so pass them by
// reference or pointer. A copy of Skylark would be given Petrel's liveries.
const Product Skylark{"ZVR_Skylark_200", "Skylark-200", "Skylark200", "Skylark 200", "Single Engine Prop",
                      AirframeKind::Propeller};
const Product Petrel{"ZVR_Petrel_Jet", "Petrel-Jet", "PetrelJet", "Petrel Jet", "Twin Engine Jet", AirframeKind::Jet};

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// The order matters: a livery's place in the list becomes its N in [fltsim.N].
std::vector<Livery> InstalledLiveries(const Product &product)
{
    if (&product == &Skylark)
        return {
            {"House", "ZVR Skylark 200 House", "House colours", "N200ZV", "", "",
             "The Skylark 200 in its maker's colours: a four-seat tourer for short grass strips.",
             {Rgb(248, 248, 244), Rgb(103, 119, 31), Rgb(52, 66, 20), "N200ZV"}},
            {"OceanBlue", "ZVR Skylark 200 Ocean Blue", "Ocean Blue", "N214OB", "", "",
             "Light grey with a deep blue cheat line and teal trim.",
             {Rgb(214, 218, 222), Rgb(22, 44, 110), Rgb(0, 128, 128), "N214OB"}},
        };
    return {
        {"House", "ZVR Petrel Jet House", "House colours", "N1PJ", "", "",
         "The Petrel light business jet in its maker's colours.",
         {Rgb(250, 250, 250), Rgb(103, 119, 31), Rgb(70, 70, 74), "N1PJ"}},
        {"Midnight", "ZVR Petrel Jet Midnight", "Midnight", "N77MN", "", "",
         "Deep navy with gold lining and silver engines.",
         {Rgb(20, 26, 58), Rgb(212, 175, 55), Rgb(190, 194, 200), "N77MN"}},
    };
}

// The three packages a user has put into downloads.
std::vector<std::pair<std::string, std::pair<const Product *, Livery>>> DownloadedPackages()
{
    return {
        {"SkylarkCoastal",
         {&Skylark,
          {"Coastal", "ZVR Skylark 200 Coastal Air", "Coastal Air", "N208CA", "Coastal Air", "208",
           "Island hopper of Coastal Air: white with a red and orange cheat line.",
           {Rgb(252, 252, 252), Rgb(200, 30, 40), Rgb(245, 140, 20), "N208CA"}}}},
        {"SkylarkSunset",
         {&Skylark,
          {"Sunset", "ZVR Skylark 200 Sunset", "Sunset", "N233SS", "", "",
           "Warm orange with a violet stripe and a yellow tail.",
           {Rgb(250, 150, 60), Rgb(90, 40, 120), Rgb(250, 215, 60), "N233SS"}}}},
        {"PetrelPolar",
         {&Petrel,
          {"Polar", "ZVR Petrel Jet Polar Express", "Polar Express", "N90PX", "Polar Express", "90",
           "Charter jet of Polar Express: white with ice blue lining and a red tail.",
           {Rgb(255, 255, 255), Rgb(120, 190, 230), Rgb(200, 20, 30), "N90PX"}}}},
    };
}

// The entries cover different shapes of catalogue data: "Flight School" packs two packages into
// one archive, and "Retro Racer" has no preview, which leaves its address empty in the list.
std::vector<CatalogueEntry> CatalogueEntries(const Product &product)
{
    if (&product == &Skylark)
        return {
            {"Alpine Club", "skylark_alpine.zip",
             {{"SkylarkAlpine",
               {"Alpine", "ZVR Skylark 200 Alpine Club", "Alpine Club", "N410AC", "", "",
                "Glider tug of an alpine flying club: white with a green and red band.",
                {Rgb(245, 245, 240), Rgb(30, 120, 60), Rgb(190, 30, 30), "N410AC"}}}},
             true, "ONLINE"},
            {"Flight School (two liveries)", "skylark_school.zip",
             {{"SkylarkSchoolRed",
               {"SchoolRed", "ZVR Skylark 200 Flight School Red", "Flight School Red", "N51FS", "", "",
                "Trainer of a flight school, red fleet.",
                {Rgb(240, 240, 240), Rgb(210, 40, 40), Rgb(60, 60, 60), "N51FS"}}},
              {"SkylarkSchoolBlue",
               {"SchoolBlue", "ZVR Skylark 200 Flight School Blue", "Flight School Blue", "N52FS", "", "",
                "Trainer of a flight school, blue fleet.",
                {Rgb(240, 240, 240), Rgb(40, 80, 200), Rgb(60, 60, 60), "N52FS"}}}},
             true, "2 LIVERIES"},
            {"Retro Racer", "skylark_retro.zip",
             {{"SkylarkRetro",
               {"Retro", "ZVR Skylark 200 Retro Racer", "Retro Racer", "N1950R", "", "",
                "Cream and racing green, as air racers wore them.",
                {Rgb(240, 230, 200), Rgb(0, 80, 40), Rgb(160, 30, 30), "N1950R"}}}},
             false, ""},
        };
    return {
        {"Executive Gold", "petrel_gold.zip",
         {{"PetrelGold",
           {"Gold", "ZVR Petrel Jet Executive Gold", "Executive Gold", "N8GX", "", "",
            "Corporate shuttle in pearl white and gold.",
            {Rgb(246, 244, 236), Rgb(190, 150, 50), Rgb(120, 100, 60), "N8GX"}}}},
         true, "ONLINE"},
        {"Air Ambulance", "petrel_medic.zip",
         {{"PetrelMedic",
           {"Medic", "ZVR Petrel Jet Air Ambulance", "Air Ambulance", "N911AA", "Air Ambulance", "911",
            "Medical flights: white with red and yellow high-visibility bands.",
            {Rgb(255, 255, 255), Rgb(220, 0, 0), Rgb(250, 210, 0), "N911AA"}}}},
         true, "ONLINE"},
    };
}

// The last line gets an ending too, so "a" and "b" become "a\r\nb\r\n" and another section can be
// appended directly. An empty list gives an empty string.
std::string Crlf(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// One [fltsim.N] section; a descriptor also names its product and keeps the "xx" placeholder.
std::vector<std::string> SectionLines(const Product &product, const Livery &livery, Sim sim,
                                      const std::string &number, bool descriptor)
{
    // Empty model, panel and sound values select the folders without a suffix, which are the ones
    // WriteAircraft creates. The number is passed as text so that a descriptor can use "xx" where
    // an installed section has 0 or 1.
    std::vector<std::string> lines = {
        "[fltsim." + number + "]",
        "title=" + livery.title,
        "sim=" + product.sim,
        "model=",
        "panel=",
        "sound=",
        "texture=" + livery.texture,
        "kb_checklists=" + product.sim + "_check",
        "kb_reference=" + product.sim + "_ref",
        "atc_id=" + livery.atcId,
        "atc_airline=" + livery.airline,
        "atc_flight_number=" + livery.flightNumber,
        "atc_heavy=0",
        "atc_parking_types=RAMP",
    };
    if (sim == Sim::FSX) {
        lines.push_back("ui_createdby=ZVR Aviation");
        lines.push_back("ui_typerole=" + product.typeRole);
        lines.push_back("visual_damage=1");
    }
    lines.push_back("ui_manufacturer=ZVR Aviation");
    lines.push_back("ui_type=" + product.uiType);
    lines.push_back("ui_variation=" + livery.variation);
    // Only a descriptor needs to say which aircraft it belongs to; an installed section already
    // sits in that aircraft's folder.
    if (descriptor)
        lines.push_back("productfolder=" + product.productValue);
    lines.push_back("description=" + livery.description);
    return lines;
}

// The sections that follow the liveries in aircraft.cfg. In the performance text the doubled
// backslash puts a literal \n into the file, keeping the value on one line.
std::vector<std::string> AirframeLines(const Product &product)
{
    if (product.kind == AirframeKind::Propeller)
        return {"[General]",
                "atc_type=ZVR",
                "atc_model=S200",
                "editable=1",
                "performance=Cruise speed 128 kts\\nRange 640 nm\\nService ceiling 14,000 ft",
                "Category=airplane",
                "",
                "[WEIGHT_AND_BALANCE]",
                "max_gross_weight=2550",
                "empty_weight=1640",
                "reference_datum_position=0.0, 0.0, 0.0",
                "empty_weight_CG_position=-0.6, 0.0, 0.0",
                "max_number_of_stations=4",
                "station_load.0=170.0, 1.0, -1.2, 0.0",
                "station_load.1=170.0, 1.0, 1.2, 0.0",
                "",
                "[GeneralEngineData]",
                "engine_type=0",
                "Engine.0=5.6, 0.0, 0.0",
                "fuel_flow_scalar=1.0",
                "min_throttle_limit=0.0",
                "",
                "[piston_engine]",
                "cylinder_displacement=90.0",
                "compression_ratio=8.5",
                "number_of_cylinders=4",
                "max_rated_rpm=2700",
                "max_rated_hp=180",
                "",
                "[propeller]",
                "propeller_type=1",
                "propeller_diameter=6.3",
                "propeller_blades=2",
                "",
                "[flaps.0]",
                "type=1",
                "span-outboard=0.5",
                "extending-time=6",
                "flaps-position.0=0",
                "flaps-position.1=10",
                "flaps-position.2=20",
                "flaps-position.3=30",
                "",
                "[fuel]",
                "LeftMain=-1.0, -4.5, 2.0, 26.0, 0.0",
                "RightMain=-1.0, 4.5, 2.0, 26.0, 0.0",
                "fuel_type=1",
                "",
                "[airplane_geometry]",
                "wing_area=174.0",
                "wing_span=36.0",
                "wing_root_chord=5.3",
                "wing_dihedral=1.7"};
    return {"[General]",
            "atc_type=ZVR",
            "atc_model=PJ1",
            "editable=1",
            "performance=Cruise speed 380 kts\\nRange 1,150 nm\\nService ceiling 41,000 ft",
            "Category=airplane",
            "",
            "[WEIGHT_AND_BALANCE]",
            "max_gross_weight=13870",
            "empty_weight=8280",
            "reference_datum_position=0.0, 0.0, 0.0",
            "empty_weight_CG_position=-2.1, 0.0, 0.0",
            "max_number_of_stations=8",
            "station_load.0=190.0, 12.0, -1.3, 0.0",
            "station_load.1=190.0, 12.0, 1.3, 0.0",
            "",
            "[GeneralEngineData]",
            "engine_type=1",
            "Engine.0=-12.0, -3.2, 2.6",
            "Engine.1=-12.0, 3.2, 2.6",
            "fuel_flow_scalar=1.0",
            "",
            "[TurbineEngineData]",
            "fuel_flow_gain=0.002",
            "inlet_area=2.1",
            "rated_N2_rpm=29920",
            "static_thrust=3400",
            "",
            "[jet_engine]",
            "thrust_scalar=1.0",
            "",
            "[flaps.0]",
            "type=1",
            "span-outboard=0.6",
            "extending-time=10",
            "flaps-position.0=0",
            "flaps-position.1=15",
            "flaps-position.2=35",
            "",
            "[fuel]",
            "Center1=-5.0, 0.0, 0.0, 420.0, 0.0",
            "fuel_type=2",
            "",
            "[airplane_geometry]",
            "wing_area=240.0",
            "wing_span=44.3",
            "wing_root_chord=6.8",
            "wing_dihedral=3.0"};
}

// Livery sections come first, numbered from 0 without gaps and each followed by a blank line, then
// the airframe's own sections.
std::string AircraftCfg(const Product &product, Sim sim)
{
    std::vector<std::string> lines;
    const std::vector<Livery> liveries = InstalledLiveries(product);
    for (std::size_t i = 0; i < liveries.size(); ++i) {
        // The returned vector lives until the loop ends and belongs to nobody else, so its lines
        // can be moved out.
        for (std::string &line : SectionLines(product, liveries[i], sim, std::to_string(i), false))
            lines.push_back(std::move(line));
        lines.push_back("");
    }
    for (std::string &line : AirframeLines(product))
        lines.push_back(std::move(line));
    return Crlf(lines);
}

// Turns EncodePicture's empty result into an exception naming the picture, so a blank file is
// never written. Passing the size keeps the zero bytes that picture data contains.
std::string Bytes(const QByteArray &bytes, const std::string &what)
{
    if (bytes.isEmpty())
        throw std::runtime_error("cannot encode " + what);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The livery's sheets and its thumbnail, as files of one texture folder.
std::vector<std::pair<std::string, std::string>> LiveryFiles(const Product &product, const Livery &livery)
{
    std::vector<std::pair<std::string, std::string>> files;
    // The part names must be ones DrawTexture knows, as it draws a tail for any other. The
    // fuselage is twice as wide and high as the rest because it carries windows and lettering.
    const std::pair<const char *, int> sheets[] = {{"fuselage", 256}, {"wings", 128}, {"tail", 128}};
    for (const auto &[part, size] : sheets) {
        const std::string name = std::string(part) + ".bmp";
        files.emplace_back(name, Bytes(EncodePicture(DrawTexture(part, livery.scheme, size), "BMP"), name));
    }
    files.emplace_back("thumbnail.jpg",
                       Bytes(EncodePicture(DrawSideView(product.kind, livery.scheme,
                                                        QString::fromStdString(livery.variation), "ZVR"),
                                           "JPG"),
                             "thumbnail.jpg"));
    return files;
}

// These names differ from those in LiveryFiles, so both sets can share a texture folder without
// one overwriting the other.
std::vector<std::pair<std::string, std::string>> TexbaseFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const char *part : {"interior", "glass", "gauges"}) {
        const std::string name = std::string(part) + ".bmp";
        files.emplace_back(name, Bytes(EncodePicture(DrawBaseTexture(part, 128), "BMP"), name));
    }
    return files;
}

// Paths start with the package's name, so several sets can go into one archive or folder side by
// side. With "SkylarkCoastal" and texture "Coastal" the sheets land in
// SkylarkCoastal/texture.Coastal/.
FileSet PackageFiles(const std::string &packageName, const Product &product, const Livery &livery)
{
    FileSet set;
    const std::string textureDir = packageName + "/texture." + livery.texture;
    set.dirs = {packageName, textureDir};
    // A package's descriptor carries FS9's keys; FSX reads them as well.
    set.files.emplace_back(packageName + "/installerinfo.txt",
                           Crlf(SectionLines(product, livery, Sim::FS9, "xx", true)));
    for (auto &[name, bytes] : LiveryFiles(product, livery))
        set.files.emplace_back(textureDir + "/" + name, std::move(bytes));
    return set;
}

// A folder that already exists is not an error, so callers may ask for the same one again.
void MakeDir(const fs::path &path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec)
        throw std::runtime_error("cannot create " + path.string() + ": " + ec.message());
}

// Replaces a file that is already there and makes missing parent folders. Binary mode leaves the
// bytes as given, with the CRLF endings already in the text.
void WriteFile(const fs::path &path, std::string_view bytes)
{
    std::error_code ec;
    // This error code is not read: if the folder could not be made, opening the file fails and the
    // check at the end reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so a write that fails late, as on a full disk, is seen
    // by the check below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}


// Folders are made first, so one without files would still appear. This gives the unpacked form of
// what WriteZip packs.
void WriteFileSet(const fs::path &parent, const FileSet &set)
{
    for (const std::string &dir : set.dirs)
        MakeDir(parent / dir);
    for (const auto &[relative, bytes] : set.files)
        WriteFile(parent / relative, bytes);
}

// libzip only records the entries as they are added and writes the archive in zip_close. Package
// names within one archive must differ, since adding a folder entry that exists already is an
// error.
void WriteZip(const fs::path &path, const std::vector<FileSet> &sets)
{
    MakeDir(path.parent_path());
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    auto fail = [&](const std::string &what) {
        // The message belongs to the archive, so it is copied before zip_discard frees it. The
        // lambda always throws, which is why no call to it is followed by a return.
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.string() + " (" + what + "): " + reason);
    };
    for (const FileSet &set : sets) {
        for (const std::string &dir : set.dirs)
            if (zip_dir_add(archive, dir.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                fail(dir);
        // The buffers stay alive in sets until zip_close has read them.
        for (const auto &[relative, bytes] : set.files) {
            // The final 0 tells libzip not to free the buffer, which the string in the set still
            // owns.
            zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            if (!source)
                fail(relative);
            // A successful call hands the source over to the archive. Only after a failure does it
            // still belong to this code and need freeing.
            if (zip_file_add(archive, relative.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(source);
                fail(relative);
            }
        }
    }
    // A failed zip_close leaves the archive open, so discarding it in the lambda is still the
    // right way to release it.
    if (zip_close(archive) < 0)
        fail("closing");
}

// Registry files escape backslashes and quotes inside quoted values: C:\Games becomes C:\\Games.
// Use it for values only; the key names in this file are already written with doubled backslashes.
std::string RegString(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Wine's system.reg of a 64-bit prefix: a 32-bit program's Software\ lies under Wow6432Node.
std::string SystemReg(const std::string &keys)
{
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\Machine\n"
           "\n"
           "#arch=win64\n"
           "\n" +
           keys;
}

// Ends with a blank line, which separates it from a following key. The four backslashes in the
// source are two in the file, the escaped form of a single separator.
std::string Fs9Key()
{
    return "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0] 1717171717\n"
           "#time=1dab7c3a2f0e4b0\n"
           "\"EXE Path\"=\"" +
           RegString(Fs9Windows) + "\"\n\n";
}

// Proton's user.reg: FSX Steam Edition records its folder for the user only, as a Z: path (the
// whole Linux file system) with a trailing backslash.
std::string UserReg(const fs::path &fsx)
{
    // The folder has to be absolute, as its leading slash becomes the drive's root: /tmp/w/FSX
    // turns into Z:\tmp\w\FSX\, and RegString then doubles each backslash.
    std::string windows = "Z:" + fsx.string() + "/";
    for (char &c : windows)
        if (c == '/')
            c = '\\';
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
           "\n"
           "#arch=win64\n"
           "\n"
           "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator - Steam Edition\\\\10.0] 1717171718\n"
           "#time=1dab7c3a2f0e4b1\n"
           "\"AppPath\"=\"" +
           RegString(windows) + "\"\n\n";
}

// Steam's list of its libraries: its own folder and a second one, which holds FSX Steam Edition.
std::string LibraryFolders(const fs::path &steam, const fs::path &library)
{
    // The app id stands only under library "1". The same id names the compatdata folder in
    // LayoutUnder and the manifest in BuildDemoWorld, so all three have to agree.
    return "\"libraryfolders\"\n{\n"
           "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() + "\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n"
           "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() + "\"\n\t\t\"apps\"\n\t\t{\n"
           "\t\t\t\"314160\"\t\t\"10463251845\"\n\t\t}\n\t}\n}\n";
}

// A prefix's drive links, as Wine and Proton make them.
void LinkDrives(const fs::path &prefix, bool withZ)
{
    MakeDir(prefix / "drive_c");
    MakeDir(prefix / "dosdevices");
    // The target is relative to the dosdevices folder that holds the link, so it stays valid if
    // the whole prefix is moved.
    std::vector<std::pair<std::string, std::string>> drives = {{"c:", "../drive_c"}};
    // Needed for the Proton prefix, whose registry gives the FSX folder as a Z: path.
    if (withZ)
        drives.push_back({"z:", "/"});
    for (const auto &[drive, target] : drives) {
        std::error_code ec;
        // Fails if the link exists already, so the prefix must be new; BuildDemoWorld ensures that
        // by clearing the root first.
        fs::create_directory_symlink(target, prefix / "dosdevices" / drive, ec);
        if (ec)
            throw std::runtime_error("cannot link " + (prefix / "dosdevices" / drive).string() + ": " + ec.message());
    }
}

void WriteAircraft(const fs::path &aircraftRoot, const Product &product, Sim sim)
{
    const fs::path folder = aircraftRoot / product.folder;
    WriteFile(folder / "aircraft.cfg", AircraftCfg(product, sim));
    WriteFile(folder / "model" / "model.cfg", Crlf({"[models]", "normal=" + product.sim}));
    WriteFile(folder / "panel" / "panel.cfg", Crlf({"[Window Titles]", "Window00=Main Panel"}));
    // The alias reads, for example, Skylark200\sound: the product's sim name followed by a Windows
    // separator.
    WriteFile(folder / "sound" / "sound.cfg", Crlf({"[fltsim]", "alias=" + product.sim + "\\sound"}));
    // Stays empty for FS9, so the copying loop further down does nothing there. For FSX the sheets
    // are drawn once and reused in each livery's folder.
    std::vector<std::pair<std::string, std::string>> base;
    if (sim == Sim::FSX) {
        base = TexbaseFiles();
        for (const auto &[name, bytes] : base)
            WriteFile(folder / "texbase" / name, bytes);
    }
    // Installed liveries look as Skinwell leaves them: textures, thumbnail and, for FSX, the base sheets.
    for (const Livery &livery : InstalledLiveries(product)) {
        const fs::path textures = folder / ("texture." + livery.texture);
        for (const auto &[name, bytes] : LiveryFiles(product, livery))
            WriteFile(textures / name, bytes);
        for (const auto &[name, bytes] : base)
            WriteFile(textures / name, bytes);
    }
}

// Lays out the files as they are to be served below vendorUrl/skinwell/: prod.txt names one list
// per product, and each list line names an archive and perhaps a preview. The folder names used
// here and in the addresses must stay the same.
void WriteCatalogue(const fs::path &catalogue, const std::string &vendorUrl)
{
    // The separator is added here, so vendorUrl should come without a trailing slash.
    const std::string base = vendorUrl + "/skinwell/";
    std::string productList;
    const std::pair<const Product *, std::string> products[] = {{&Skylark, "skylark200.txt"},
                                                                {&Petrel, "petreljet.txt"}};
    for (const auto &[product, listFile] : products) {
        // Gives lines such as "ZVR Skylark 200&&skylark200.txt;;". The list is named by file
        // alone, unlike archives and previews, which get full addresses.
        productList += "ZVR " + product->uiType + "&&" + listFile + ";;\n";
        std::string liveryList;
        for (const CatalogueEntry &entry : CatalogueEntries(*product)) {
            // Holds the bytes that the zip is written from, so it has to outlive the WriteZip
            // call.
            std::vector<FileSet> sets;
            for (const auto &[packageName, livery] : entry.packages)
                sets.push_back(PackageFiles(packageName, *product, livery));
            WriteZip(catalogue / "archives" / entry.archive, sets);

            std::string previewAddress;
            if (entry.preview) {
                // The preview takes the archive's name: skylark_alpine.zip gives
                // skylark_alpine.jpg.
                const std::string previewName = fs::path(entry.archive).stem().string() + ".jpg";
                const Livery &first = entry.packages.front().second;
                WriteFile(catalogue / "previews" / previewName,
                          Bytes(EncodePicture(DrawSideView(product->kind, first.scheme,
                                                           QString::fromStdString(entry.name),
                                                           QString::fromStdString(entry.badge)),
                                              "JPG"),
                                previewName));
                previewAddress = base + "previews/" + previewName;
            }
            // The && ends the name, ;; the archive's address and !! the preview's. Without a
            // preview the last two markers meet, as in "skylark_retro.zip;;!!", so the line keeps
            // its three fields.
            liveryList += entry.name + "&&" + base + "archives/" + entry.archive + ";;" + previewAddress + "!!\n";
        }
        WriteFile(catalogue / listFile, liveryList);
    }
    WriteFile(catalogue / "prod.txt", productList);
}

// Guards against wiping a folder that holds something else. A missing root needs no work, and an
// empty folder is accepted without the marker.
void Clear(const fs::path &root)
{
    std::error_code ec;
    if (!fs::exists(root, ec))
        return;
    // A plain file is refused outright, and a folder with content passes only if the marker is in
    // it.
    if (!fs::is_directory(root) || (!fs::is_empty(root) && !fs::exists(root / Marker)))
        throw std::runtime_error(root.string() + " exists and is not a demo world; not touching it");
    // Symbolic links are removed and not followed. That matters here, because the Proton prefix
    // contains a z: link to the root of the file system.
    fs::remove_all(root, ec);
    if (ec)
        throw std::runtime_error("cannot remove " + root.string() + ": " + ec.message());
}

} // namespace

// Only computes paths and touches nothing on disk, so it can be called before the world exists.
// The results are relative if the root is.
WorldLayout LayoutUnder(const fs::path &root)
{
    WorldLayout layout;
    layout.home = root / "home";
    layout.wine = layout.home / ".wine";
    // This is the steamapps folder, one level below what BuildDemoWorld calls library.
    const fs::path library = layout.home / "Games" / "SteamLibrary" / "steamapps";
    layout.proton = library / "compatdata" / "314160" / "pfx";
    layout.work = root / "work";
    layout.www = root / "www";
    // Has to match Fs9Windows, with drive_c in place of C:.
    layout.fs9 = layout.wine / "drive_c" / "Program Files (x86)" / "Microsoft Games" / "Flight Simulator 9";
    // The last part must equal the "installdir" value in the app manifest.
    layout.fsx = library / "common" / "FSX";
    return layout;
}

// Clearing comes first, so an unsuitable root throws before anything is written. A later failure
// leaves a partly built world that the next run can replace.
WorldLayout BuildDemoWorld(const WorldOptions &options)
{
    Clear(options.root);
    MakeDir(options.root);
    // Written before all other content: if a later step throws, the root already counts as a demo
    // world and the next run may clear it.
    WriteFile(options.root / Marker, "Made by skinwell_demo_world; removed and made afresh on every run.\n");
    const WorldLayout layout = LayoutUnder(options.root);

    // FS9 in ~/.wine; FSX Steam Edition under Proton, in a library that Steam's list names.
    LinkDrives(layout.wine, false);
    WriteFile(layout.wine / "system.reg", SystemReg(Fs9Key()));
    const fs::path steam = layout.home / ".local" / "share" / "Steam";
    const fs::path library = layout.home / "Games" / "SteamLibrary";
    WriteFile(steam / "steamapps" / "libraryfolders.vdf", LibraryFolders(steam, library));
    LinkDrives(layout.proton, true);
    // Has no keys, so the FSX folder can be found only through the user's registry below.
    WriteFile(layout.proton / "system.reg", SystemReg(""));
    // The root may be given as a relative path, but a Z: path has to start at the file system's
    // root.
    WriteFile(layout.proton / "user.reg", UserReg(fs::absolute(layout.fsx)));
    // The lock file belongs beside the pfx folder, not in it, hence the parent path.
    WriteFile(layout.proton.parent_path() / "pfx.lock", "");
    WriteFile(library / "steamapps" / "appmanifest_314160.acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"314160\"\n\t\"name\"\t\t\"Microsoft Flight Simulator X: Steam "
              "Edition\"\n\t\"installdir\"\t\t\"FSX\"\n}\n");
    std::error_code ec;

    // Both simulators get both products, drawn and written separately for each.
    for (const Product *product : {&Skylark, &Petrel}) {
        WriteAircraft(layout.fs9 / "Aircraft", *product, Sim::FS9);
        WriteAircraft(layout.fsx / "SimObjects" / "Airplanes", *product, Sim::FSX);
    }

    // Made even though temp and images stay empty, so the working folder is complete from the
    // start.
    for (const char *dir : {"downloads", "temp", "images"})
        MakeDir(layout.work / dir);
    // These packages are written unpacked, as folders, while the catalogue's are zipped.
    for (const auto &[packageName, productAndLivery] : DownloadedPackages())
        WriteFileSet(layout.work / "downloads",
                     PackageFiles(packageName, *productAndLivery.first, productAndLivery.second));
    if (options.defaultThumbnail) {
        // Without overwrite options a copy onto an existing file is an error; the freshly made
        // working folder has no thumbnail yet.
        fs::copy_file(*options.defaultThumbnail, layout.work / "thumbnail.jpg", ec);
        if (ec)
            throw std::runtime_error("cannot copy " + options.defaultThumbnail->string() + ": " + ec.message());
    } else {
        WriteFile(layout.work / "thumbnail.jpg", Bytes(EncodePicture(DrawDefaultThumbnail(), "JPG"), "thumbnail.jpg"));
    }

    WriteCatalogue(layout.www / "skinwell", options.vendorUrl);
    return layout;
}

} // namespace skinwell::demo
