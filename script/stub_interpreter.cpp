// Stands in for the interpreter until it lands: the shared operand stack.
#include "script/interpreter.h"

VMOperandStack VMOpStack;
