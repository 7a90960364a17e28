/*
 * Fills the table with the addresses of the linked functions, so nothing is looked up at run time
 * and `error` stays empty, which callers take as leave to use the pointers. A function added to
 * the table has to be assigned here too, since its pointer would otherwise stay null with no
 * `error` to tell of it.
 */
#include "catalogue/ZipLibrary.h"

namespace skinwell {

// Linked to the program: every function is there.
const ZipLibrary &Zip()
{
    // Built once, on the first call, and shared by all callers as a constant.
    static const ZipLibrary zip = [] {
        ZipLibrary z;
        z.discard = &zip_discard;
        z.errorFini = &zip_error_fini;
        z.errorInit = &zip_error_init;
        z.errorSet = &zip_error_set;
        z.errorToData = &zip_error_to_data;
        z.fclose = &zip_fclose;
        z.fileGetExternalAttributes = &zip_file_get_external_attributes;
        z.fopenIndex = &zip_fopen_index;
        z.fread = &zip_fread;
        z.getName = &zip_get_name;
        z.getNumEntries = &zip_get_num_entries;
        z.open = &zip_open;
        z.openFromSource = &zip_open_from_source;
        z.sourceClose = &zip_source_close;
        z.sourceFileCreate = &zip_source_file_create;
        z.sourceFree = &zip_source_free;
        z.sourceFunctionCreate = &zip_source_function_create;
        z.sourceMakeCommandBitmap = &zip_source_make_command_bitmap;
        z.sourceOpen = &zip_source_open;
        z.sourceRead = &zip_source_read;
        z.sourceSeek = &zip_source_seek;
        z.sourceSeekComputeOffset = &zip_source_seek_compute_offset;
        z.sourceStat = &zip_source_stat;
        z.statIndex = &zip_stat_index;
        z.statInit = &zip_stat_init;
        return z;
    }();
    return zip;
}

} // namespace skinwell
