#pragma once

namespace xls::formula {

// A built-in function as the function table numbers it.
struct FunctionInfo {
    int number;
    const char* name;
    int fixedArguments;  // -1 for functions called with a count (ptgFuncVar)
};

// Numbers not in our table yield nullptr: such a function is rendered by number and never evaluated.
const FunctionInfo* findFunction(int number);

constexpr int kFunctionSum = 4;
constexpr int kFunctionIf = 1;
constexpr int kFunctionChoose = 100;
constexpr int kUserDefinedFunction = 255;

}  // namespace xls::formula
