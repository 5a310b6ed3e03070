#include "protocol/commands.h"
#include "protocol/config_commands.h"
