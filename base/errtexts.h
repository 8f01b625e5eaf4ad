// errtexts.h — texts of the internal error messages, by string-table identifier.
//
// The resource script puts them in the string table; the portable error reporter keeps the
// same table for builds without resources, so both read from this one list.
#pragma once

#define IDS_ERR_FIRST 65280
#define IDS_ERR_LAST 65300

#define VORLAN_INTERNAL_ERROR_TEXTS(X)                                   \
    X(65280, "Feature not implemented [%s][0x%x].")                      \
    X(65281, "Feature not implemented [%s].")                            \
    X(65282, "Cannot load menu 0x%x.")                                   \
    X(65283, "Cannot set menu 0x%x.")                                    \
    X(65284, "Cannot create MDI window of class %s.")                    \
    X(65285, "Cannot create window of class %s.")                        \
    X(65286, "Cannot register class %s.")                                \
    X(65287, "Cannot create font %s at size %d.")                        \
    X(65288, "Cannot malloc 0x%x bytes.")                                \
    X(65289, "Cannot start dialog [%s].")                                \
    X(65290, "Cannot create palette.")                                   \
    X(65291, "Cannot select palette.")                                   \
    X(65292, "Cannot realize palette.")                                  \
    X(65293, "Cannot animate palette.")                                  \
    X(65294, "Cannot set palette entries.")                              \
    X(65295, "Cannot malloc sufficient memory for requested operation.") \
    X(65296, "Cannot create bitmap of size [x 0x%x][y 0x%x].")           \
    X(65297, "Cannot bitblt memory bitmap to screen.")                   \
    X(65298, "Pathname error: %s")                                       \
    X(65299, "Cannot copy current window.")                              \
    X(65300, "Cannot execute macro: %s")
