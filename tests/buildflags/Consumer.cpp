/*
 * Exits 0 when a default-constructed file stream reports that it is not open.
 */
#include "basic/CFileStream.h"

int main() {
    Basic::CFileStream stream;
    return stream.IsOpen() ? 1 : 0;
}
