/*
 * Builds the table of libzip functions by looking each one up by name in a shared library opened
 * at run time. The first call of Zip() does all the work and later calls return the same table.
 * Failure is not thrown but left as text in the table's `error`, so a caller must find that empty
 * before it calls through a pointer, as ExtractArchiveFile does.
 */
#include "catalogue/ZipLibrary.h"

#include "platform/SharedLibrary.h"

namespace skinwell {

namespace {

// Fn is deduced from the table's field, so the cast gives the very type that zip.h declares. Only
// the first missing name is put in `error`; later ones do not overwrite it.
template <typename Fn> void Resolve(void *library, const char *name, Fn &fn, std::string &error)
{
    fn = reinterpret_cast<Fn>(SharedLibraryFunction(library, name));
    if (!fn && error.empty())
        error = std::string("libzip has no ") + name;
}

} // namespace

const ZipLibrary &Zip()
{
    // The initialiser runs once, even when several threads make the first call together. A failed
    // load is kept as well: it is not tried again while the program runs.
    static const ZipLibrary zip = [] {
        ZipLibrary z;
        void *library = LoadSharedLibrary(SKINWELL_ZIP_LIBRARY, z.error);
        if (!library)
            return z;
        // A table with a gap is no table: any name missing leaves `error` set.
        Resolve(library, "zip_discard", z.discard, z.error);
        Resolve(library, "zip_error_fini", z.errorFini, z.error);
        Resolve(library, "zip_error_init", z.errorInit, z.error);
        Resolve(library, "zip_error_set", z.errorSet, z.error);
        Resolve(library, "zip_error_to_data", z.errorToData, z.error);
        Resolve(library, "zip_fclose", z.fclose, z.error);
        Resolve(library, "zip_file_get_external_attributes", z.fileGetExternalAttributes, z.error);
        Resolve(library, "zip_fopen_index", z.fopenIndex, z.error);
        Resolve(library, "zip_fread", z.fread, z.error);
        Resolve(library, "zip_get_name", z.getName, z.error);
        Resolve(library, "zip_get_num_entries", z.getNumEntries, z.error);
        Resolve(library, "zip_open", z.open, z.error);
        Resolve(library, "zip_open_from_source", z.openFromSource, z.error);
        Resolve(library, "zip_source_close", z.sourceClose, z.error);
        Resolve(library, "zip_source_file_create", z.sourceFileCreate, z.error);
        Resolve(library, "zip_source_free", z.sourceFree, z.error);
        Resolve(library, "zip_source_function_create", z.sourceFunctionCreate, z.error);
        Resolve(library, "zip_source_make_command_bitmap", z.sourceMakeCommandBitmap, z.error);
        Resolve(library, "zip_source_open", z.sourceOpen, z.error);
        Resolve(library, "zip_source_read", z.sourceRead, z.error);
        Resolve(library, "zip_source_seek", z.sourceSeek, z.error);
        Resolve(library, "zip_source_seek_compute_offset", z.sourceSeekComputeOffset, z.error);
        Resolve(library, "zip_source_stat", z.sourceStat, z.error);
        Resolve(library, "zip_stat_index", z.statIndex, z.error);
        Resolve(library, "zip_stat_init", z.statInit, z.error);
        return z;
    }();
    return zip;
}

} // namespace skinwell
