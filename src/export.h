// Marks a definition as part of the shared object's public boundary. The
// library is built with hidden visibility, so anything not marked stays local.
#ifndef TESSERA_SRC_EXPORT_H_
#define TESSERA_SRC_EXPORT_H_

#define TESSERA_EXPORT __attribute__((visibility("default")))

#endif  // TESSERA_SRC_EXPORT_H_
