#include "tools/packer/pack_errors.h"
