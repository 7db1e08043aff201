#pragma once
// Syntax tree of a shader source, as the parser reads it and the code generator walks it.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace shader {

struct SourcePos {
    int line = 1, col = 1;
};

// The first error stops the compile; its position and text become the message.
struct CompileError : std::runtime_error {
    SourcePos pos;
    CompileError(SourcePos p, const std::string& text) : std::runtime_error(text), pos(p) {}
};

struct TypeName {
    enum class Base { Float, Matrix, Sampler, Void };
    Base base = Base::Float;
    int dim = 1;  // components of a float vector
};

struct Expr {
    enum class Kind { Number, Ident, Unary, Binary, Ternary, Call, Constructor, Member, Index, Cast, InitList };
    Kind kind = Kind::Number;
    SourcePos pos;
    double number = 0;
    bool isInteger = false;
    std::string name;  // identifier, operator, function or member name
    TypeName type;     // Constructor, Cast
    std::vector<std::unique_ptr<Expr>> args;
};

struct Stmt {
    enum class Kind { Decl, Assign, Return, If, Block, Empty, Eval };
    Kind kind = Kind::Empty;
    SourcePos pos;
    // Decl
    TypeName type;
    std::vector<std::pair<std::string, std::unique_ptr<Expr>>> declarators;
    std::vector<SourcePos> declaratorPos;
    // Assign: target op= value; Return/Eval: value; If: value is the condition
    std::string op;
    std::unique_ptr<Expr> target, value;
    std::vector<std::unique_ptr<Stmt>> body;  // Block; If: body[0] then, body[1] else (may be null)
};

struct Param {
    SourcePos pos;
    TypeName type;
    std::string name;
    std::string semantic;
};

struct Function {
    SourcePos pos;
    TypeName result;
    std::string name;
    std::string semantic;
    std::vector<Param> params;
    std::unique_ptr<Stmt> body;
};

struct Global {
    SourcePos pos;
    TypeName type;
    std::string name;
    char registerClass = 0;  // 'c' or 's' when a register is given
    int registerIndex = -1;
    SourcePos registerPos;
    std::unique_ptr<Expr> init;
};

struct Module {
    std::vector<Global> globals;
    std::vector<Function> functions;
};

Module ParseShader(const std::string& source);

} // namespace shader
