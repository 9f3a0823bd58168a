// seqlens-cli catalog in the WebAssembly build: the catalog reads files side by
// side on threads and stops on signals, neither of which a build without
// threads has, so this build says so instead.
#include <cstdio>

#include "cli/catalog_command.h"

namespace seqlens {

int runCatalogCommand(int, char**) {
    std::fputs("seqlens-cli: catalog: not in this build (it needs threads): use the native seqlens-cli\n", stderr);
    return 2;
}

}  // namespace seqlens
