// The install panel: the local packages in downloads and installing them.
#include "app/Unit1.h"

namespace skinwell {

void TForm1::ListLocalPackages() {}
void TForm1::ShowPackage(const std::string &) {}
void TForm1::cb1Change() {}
void TForm1::BitBtn3Click() {}

} // namespace skinwell
