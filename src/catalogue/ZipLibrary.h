#pragma once
// libzip's functions, reached through one table. On Linux the library (with OpenSSL's libcrypto
// and libbz2, which it needs) is loaded when the first archive is opened: most starts open none,
// and linked to the program it would be mapped and bound at every start. On Windows the program
// is linked to it as to the rest.
#include <string>
#include <zip.h>

namespace skinwell {

struct ZipLibrary {
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_error_fini) errorFini = nullptr;
    decltype(&zip_error_init) errorInit = nullptr;
    decltype(&zip_error_set) errorSet = nullptr;
    decltype(&zip_error_to_data) errorToData = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_file_get_external_attributes) fileGetExternalAttributes = nullptr;
    decltype(&zip_fopen_index) fopenIndex = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_get_name) getName = nullptr;
    decltype(&zip_get_num_entries) getNumEntries = nullptr;
    decltype(&zip_open) open = nullptr;
    decltype(&zip_open_from_source) openFromSource = nullptr;
    decltype(&zip_source_close) sourceClose = nullptr;
    decltype(&zip_source_file_create) sourceFileCreate = nullptr;
    decltype(&zip_source_free) sourceFree = nullptr;
    decltype(&zip_source_function_create) sourceFunctionCreate = nullptr;
    decltype(&zip_source_make_command_bitmap) sourceMakeCommandBitmap = nullptr;
    decltype(&zip_source_open) sourceOpen = nullptr;
    decltype(&zip_source_read) sourceRead = nullptr;
    decltype(&zip_source_seek) sourceSeek = nullptr;
    decltype(&zip_source_seek_compute_offset) sourceSeekComputeOffset = nullptr;
    decltype(&zip_source_stat) sourceStat = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    std::string error; // why the library could not be loaded; empty when it was
};

// The table, loaded on first use and never unloaded. When the library could not be loaded,
// `error` says why and no function may be called.
const ZipLibrary &Zip();

} // namespace skinwell
