#pragma once
#include "image/capcode.h"
#include "ui/form1.h"
