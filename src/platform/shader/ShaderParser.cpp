// Lexer and recursive-descent parser of the shader subset; see ShaderCompiler.h.
#include "platform/shader/ShaderAst.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace shader {
namespace {

// Turns shader source text into a Module of globals and functions in two passes. The Lexer first
// converts the entire text into tokens closed by an End token; the Parser then walks that vector
// with one cursor, each grammar rule taking the tokens it recognises and returning an owned node.
// Both passes stop at the first problem by throwing CompileError with a source position, so there
// is no recovery and no partial result. The recursive rules share a depth counter, capped by this
// constant, so that deeply nested input ends in an error instead of exhausting the stack.
constexpr int kMaxDepth = 150;

// A default Token is the End marker with empty text. Each token owns its text, so tokens stay
// valid after the Lexer is gone.
struct Token {
    enum class Kind { Ident, Number, Punct, End };
    Kind kind = Kind::End;
    std::string text;
    SourcePos pos;
    double number = 0;
    bool isInteger = false;
};

// Keeps only a reference to the source, so the string must outlive the Lexer. Line and column both
// start at 1.
class Lexer {
public:
    explicit Lexer(const std::string& s) : mSrc(s) {}

    // The result always ends with an End token, even for empty source. The Parser's lookahead
    // depends on this, because it clamps to the last element and needs at least one.
    std::vector<Token> Run() {
        std::vector<Token> out;
        for (;;) {
            SkipSpace();
            Token t;
            // The position is taken after the blanks are skipped and before any character is
            // consumed, so errors point at the token's first character.
            t.pos = {mLine, mCol};
            if (mAt >= mSrc.size()) {
                out.push_back(t);
                return out;
            }
            // The cast to unsigned char matters: the ctype functions have undefined behaviour for
            // negative values, which a plain char above 0x7F can give.
            unsigned char ch = static_cast<unsigned char>(mSrc[mAt]);
            if (ch == '#')
                throw CompileError(t.pos, "preprocessor directives are not supported");
            if (std::isalpha(ch) || ch == '_') {
                t.kind = Token::Kind::Ident;
                while (mAt < mSrc.size() && (std::isalnum(static_cast<unsigned char>(mSrc[mAt])) || mSrc[mAt] == '_'))
                    t.text += Next();
            } else if (std::isdigit(ch) || (ch == '.' && mAt + 1 < mSrc.size() &&
                                             std::isdigit(static_cast<unsigned char>(mSrc[mAt + 1])))) {
                LexNumber(t);
            } else {
                // Two-character operators are tried before single ones, so "<=" becomes one token
                // rather than "<" and "=". Several of these are not in the subset; they are still
                // lexed whole so that the parser can name them in its message.
                static const char* const kPairs[] = {"&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "*=",
                                                     "/=", "++", "--", "<<", ">>", "%=", "::"};
                t.kind = Token::Kind::Punct;
                for (const char* p : kPairs)
                    if (mSrc.compare(mAt, 2, p) == 0) {
                        t.text = p;
                        Next();
                        Next();
                        break;
                    }
                if (t.text.empty()) {
                    static const std::string kSingles = "(){}[];,.:?=+-*/%<>!&|^~";
                    if (kSingles.find(static_cast<char>(ch)) == std::string::npos)
                        throw CompileError(t.pos, "unexpected character '" + Printable(ch) + "'");
                    t.text = std::string(1, Next());
                }
            }
            out.push_back(std::move(t));
        }
    }

private:
    // Keeps messages in printable ASCII. Byte 0xC3 becomes \xc3: 0xC3 >> 4 is 12, giving 'c', and
    // 0xC3 & 15 is 3.
    static std::string Printable(unsigned char ch) {
        if (ch >= 0x20 && ch < 0x7F)
            return std::string(1, static_cast<char>(ch));
        static const char* hex = "0123456789abcdef";
        return std::string("\\x") + hex[ch >> 4] + hex[ch & 15];
    }

    // All forward movement goes through here so that line and column stay in step with mAt.
    // Columns count bytes: a tab adds one, and so does each byte of a multi-byte character. The
    // caller must have checked that mAt is inside the source.
    char Next() {
        char ch = mSrc[mAt++];
        if (ch == '\n') {
            ++mLine;
            mCol = 1;
        } else {
            ++mCol;
        }
        return ch;
    }

    void SkipSpace() {
        while (mAt < mSrc.size()) {
            char ch = mSrc[mAt];
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v') {
                Next();
            } else if (mSrc.compare(mAt, 2, "//") == 0) {
                while (mAt < mSrc.size() && mSrc[mAt] != '\n')
                    Next();
            } else if (mSrc.compare(mAt, 2, "/*") == 0) {
                // The opening position is remembered because an unterminated comment is only
                // noticed at the end of the source, where the position would be of little help.
                SourcePos start{mLine, mCol};
                Next();
                Next();
                while (mAt < mSrc.size() && mSrc.compare(mAt, 2, "*/") != 0)
                    Next();
                if (mAt >= mSrc.size())
                    throw CompileError(start, "unterminated comment");
                Next();
                Next();
            } else {
                return;
            }
        }
    }

    // Accepts digits, an optional fraction, an optional exponent and an optional f or h suffix. A
    // literal is an integer only when it has none of the last three: "3" is an integer, while
    // "3.", "3e2" and "3f" are floats. The suffix is dropped from the token's text.
    void LexNumber(Token& t) {
        t.kind = Token::Kind::Number;
        std::string digits;
        bool isFloat = false;
        auto digitsRun = [&] {
            while (mAt < mSrc.size() && std::isdigit(static_cast<unsigned char>(mSrc[mAt])))
                digits += Next();
        };
        digitsRun();
        if (mAt < mSrc.size() && mSrc[mAt] == '.') {
            isFloat = true;
            digits += Next();
            digitsRun();
        }
        if (mAt < mSrc.size() && (mSrc[mAt] == 'e' || mSrc[mAt] == 'E')) {
            // An 'e' belongs to the number only if a digit follows, possibly after a sign.
            // Otherwise the cursor goes back to the 'e'. Restoring the column is enough, since no
            // newline can have been consumed here.
            std::size_t save = mAt;
            int saveCol = mCol;
            std::string exp(1, Next());
            if (mAt < mSrc.size() && (mSrc[mAt] == '+' || mSrc[mAt] == '-'))
                exp += Next();
            if (mAt < mSrc.size() && std::isdigit(static_cast<unsigned char>(mSrc[mAt]))) {
                digits += exp;
                digitsRun();
                isFloat = true;
            } else {
                mAt = save;
                mCol = saveCol;
            }
        }
        if (mAt < mSrc.size() && (mSrc[mAt] == 'f' || mSrc[mAt] == 'F' || mSrc[mAt] == 'h' || mSrc[mAt] == 'H')) {
            isFloat = true;
            Next();
        }
        // A letter, digit or underscore directly after a number is an error rather than the start
        // of a new token. This rejects "2abc", "1.5e" (after the step back above) and hexadecimal
        // such as "0x10", which stops after the 0.
        if (mAt < mSrc.size() && (std::isalnum(static_cast<unsigned char>(mSrc[mAt])) || mSrc[mAt] == '_'))
            throw CompileError(t.pos, "invalid number '" + digits + mSrc[mAt] + "'");
        errno = 0;
        t.number = std::strtod(digits.c_str(), nullptr);
        t.isInteger = !isFloat;
        t.text = digits;
    }

    const std::string& mSrc;
    std::size_t mAt = 0;
    int mLine = 1, mCol = 1;
};

// Recursive descent over the token vector. The vector is never changed after construction, so
// references returned by Peek and Take remain valid while the cursor moves on; many methods keep
// such a reference across later calls.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : mTok(std::move(tokens)) {}

    Module Run() {
        Module m;
        while (Peek().kind != Token::Kind::End)
            ParseTopLevel(m);
        return m;
    }

private:
    // Looking past the end yields the End token again, so callers can look ahead without checking
    // bounds.
    const Token& Peek(int ahead = 0) const {
        std::size_t i = std::min(mAt + static_cast<std::size_t>(ahead), mTok.size() - 1);
        return mTok[i];
    }
    // The cursor never moves past End. Taking End returns it again, so a rule that runs out of
    // input keeps seeing End and fails in an orderly way.
    const Token& Take() {
        const Token& t = mTok[mAt];
        if (mAt + 1 < mTok.size())
            ++mAt;
        return t;
    }
    bool IsPunct(const char* p, int ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Token::Kind::Punct && t.text == p;
    }
    bool Accept(const char* p) {
        if (!IsPunct(p))
            return false;
        Take();
        return true;
    }
    [[noreturn]] void Fail(const Token& t, const std::string& what) {
        std::string near = t.kind == Token::Kind::End ? "end of file" : "'" + t.text + "'";
        throw CompileError(t.pos, "syntax error: " + what + " near " + near);
    }
    void Expect(const char* p) {
        if (!Accept(p))
            Fail(Peek(), std::string("expected '") + p + "'");
    }
    std::string ExpectIdent(const char* what) {
        if (Peek().kind != Token::Kind::Ident)
            Fail(Peek(), std::string("expected ") + what);
        return Take().text;
    }

    // Counts one level for the lifetime of a rule's call. A parenthesis costs three levels
    // (ParseTernary, ParseBinary, ParseUnary). For an expression statement directly in a function
    // body, block and statement use two and the outer expression three, so 48 nested parentheses
    // reach 5 + 3 * 48 = 149 and pass, while a 49th needs 152 and fails. A new recursive rule
    // needs a guard too, unless its recursion passes through a guarded one.
    struct DepthGuard {
        Parser& p;
        DepthGuard(Parser& parser, SourcePos pos) : p(parser) {
            if (++p.mDepth > kMaxDepth)
                throw CompileError(pos, "nesting is too deep");
        }
        ~DepthGuard() { --p.mDepth; }
    };

    static bool IsReserved(const std::string& w) {
        static const char* const kWords[] = {
            "for", "while", "do", "switch", "case", "break", "continue", "discard", "struct", "typedef",
            "static", "extern", "shared", "volatile", "inline", "out", "inout", "texture", "sampler_state",
            "technique", "pass", "cbuffer", "register", "return", "if", "else"};
        for (const char* k : kWords)
            if (w == k)
                return true;
        return false;
    }

    // Returns true and fills `type` when the next token names a type.
    bool ParseTypeName(TypeName& type) {
        const Token& t = Peek();
        if (t.kind != Token::Kind::Ident)
            return false;
        const std::string& w = t.text;
        if (w == "float" || w == "float1") {
            type = {TypeName::Base::Float, 1};
        } else if (w.size() == 6 && w.compare(0, 5, "float") == 0 && w[5] >= '2' && w[5] <= '4') {
            // The digit is the component count: for "float3", '3' - '0' is 3.
            type = {TypeName::Base::Float, w[5] - '0'};
        } else if (w == "float4x4") {
            // Must be tested before IsUnsupportedType, which matches anything that starts with
            // "float" and would reject this name as well.
            type = {TypeName::Base::Matrix, 4};
        } else if (w == "sampler" || w == "sampler2D") {
            type = {TypeName::Base::Sampler, 0};
        } else if (w == "void") {
            type = {TypeName::Base::Void, 0};
        } else if (IsUnsupportedType(w)) {
            throw CompileError(t.pos, "type '" + w + "' is not supported");
        } else {
            return false;
        }
        Take();
        return true;
    }

    static bool IsUnsupportedType(const std::string& w) {
        static const char* const kPrefixes[] = {"half", "double", "int", "uint", "bool", "dword", "min16",
                                                "matrix", "vector", "sampler1D", "sampler3D", "samplerCUBE",
                                                "string", "fixed"};
        for (const char* p : kPrefixes)
            if (w.compare(0, std::char_traits<char>::length(p), p) == 0)
                return true;
        return w.compare(0, 5, "float") == 0;  // float3x3 and the like
    }

    // Reads one global or one function. Both begin with a type and a name, so the token after the
    // name decides: '(' means a function, anything else a global.
    void ParseTopLevel(Module& m) {
        const Token& first = Peek();
        if (first.kind == Token::Kind::Ident && IsReserved(first.text))
            throw CompileError(first.pos, "'" + first.text + "' is not supported");
        bool isUniform = false;
        if (first.kind == Token::Kind::Ident && (first.text == "uniform" || first.text == "const")) {
            isUniform = first.text == "uniform";
            Take();
            if (Peek().kind == Token::Kind::Ident && (Peek().text == "uniform" || Peek().text == "const"))
                Take();
        }
        SourcePos pos = Peek().pos;
        TypeName type;
        if (!ParseTypeName(type))
            Fail(Peek(), "expected a type");
        SourcePos namePos = Peek().pos;
        std::string name = ExpectIdent("a name");
        if (IsPunct("(")) {
            if (isUniform)
                throw CompileError(pos, "a function cannot be uniform");
            ParseFunction(m, pos, type, name);
            return;
        }
        // A global declares exactly one variable. Without an initialiser, a comma fails at the
        // expected ';'; after an expression, ParseExpr reports it as a comma operator.
        Global g;
        g.pos = namePos;
        g.type = type;
        g.name = name;
        if (type.base == TypeName::Base::Void)
            throw CompileError(namePos, "'" + name + "': variables cannot be void");
        if (Accept(":")) {
            const Token& reg = Peek();
            if (reg.kind != Token::Kind::Ident || reg.text != "register")
                Fail(reg, "expected 'register' (semantics on globals are not supported)");
            Take();
            Expect("(");
            const Token& r = Peek();
            g.registerPos = r.pos;
            if (r.kind != Token::Kind::Ident || r.text.size() < 2 || (r.text[0] != 'c' && r.text[0] != 's'))
                Fail(r, "expected a register such as c0 or s0");
            for (std::size_t i = 1; i < r.text.size(); ++i)
                if (!std::isdigit(static_cast<unsigned char>(r.text[i])))
                    Fail(r, "expected a register such as c0 or s0");
            // At most three digits after the class letter, so the conversion below cannot
            // overflow: "c123" gives class 'c' and index 123, while "c1000" is refused here.
            if (r.text.size() > 4)
                throw CompileError(r.pos, "register '" + r.text + "' is out of range");
            g.registerClass = r.text[0];
            g.registerIndex = std::atoi(r.text.c_str() + 1);
            Take();
            Expect(")");
        }
        if (Accept("="))
            g.init = IsPunct("{") ? ParseInitList() : ParseExpr();
        Expect(";");
        m.globals.push_back(std::move(g));
    }

    // Lists may nest, and the nesting is kept in the tree. "{}" gives no arguments, and a trailing
    // comma adds none: "{1, 2,}" has two.
    std::unique_ptr<Expr> ParseInitList() {
        DepthGuard guard(*this, Peek().pos);
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::InitList;
        e->pos = Peek().pos;
        Expect("{");
        if (!IsPunct("}")) {
            do {
                if (IsPunct("}"))
                    break;  // a trailing comma
                e->args.push_back(IsPunct("{") ? ParseInitList() : ParseTernary());
            } while (Accept(","));
        }
        Expect("}");
        return e;
    }

    // Returns an empty string when there is no semantic. Upper-casing makes the spelling
    // case-insensitive for whoever reads the tree: "Color0" and "COLOR0" come out the same.
    std::string ParseSemantic() {
        if (!Accept(":"))
            return {};
        std::string s = ExpectIdent("a semantic");
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    void ParseFunction(Module& m, SourcePos pos, TypeName result, const std::string& name) {
        Function f;
        f.pos = pos;
        f.result = result;
        f.name = name;
        Expect("(");
        // "()" and "(void)" both mean no parameters. The second needs the lookahead for ')',
        // because void is also accepted as an ordinary type name.
        if (!IsPunct(")") && !(Peek().kind == Token::Kind::Ident && Peek().text == "void" && IsPunct(")", 1))) {
            do {
                Param p;
                if (Peek().kind == Token::Kind::Ident) {
                    const std::string& w = Peek().text;
                    if (w == "out" || w == "inout" || w == "uniform")
                        throw CompileError(Peek().pos, "'" + w + "' parameters are not supported");
                    if (w == "in")
                        Take();
                }
                p.pos = Peek().pos;
                if (!ParseTypeName(p.type))
                    Fail(Peek(), "expected a parameter type");
                p.name = ExpectIdent("a parameter name");
                p.semantic = ParseSemantic();
                f.params.push_back(std::move(p));
            } while (Accept(","));
        } else if (!IsPunct(")")) {
            Take();  // void
        }
        Expect(")");
        f.semantic = ParseSemantic();
        if (!IsPunct("{"))
            Fail(Peek(), "expected a function body");
        f.body = ParseBlock();
        m.functions.push_back(std::move(f));
    }

    std::unique_ptr<Stmt> ParseBlock() {
        DepthGuard guard(*this, Peek().pos);
        auto s = std::make_unique<Stmt>();
        s->kind = Stmt::Kind::Block;
        s->pos = Peek().pos;
        Expect("{");
        while (!IsPunct("}")) {
            // Checked on every round so that a missing brace is reported as such, rather than as a
            // missing expression from ParseStatement.
            if (Peek().kind == Token::Kind::End)
                Fail(Peek(), "expected '}'");
            s->body.push_back(ParseStatement());
        }
        Take();
        return s;
    }

    // Tells statements apart by their first token, with expressions and assignments as the
    // fallback. A nested block counts two depth levels, one here and one in ParseBlock.
    std::unique_ptr<Stmt> ParseStatement() {
        DepthGuard guard(*this, Peek().pos);
        const Token& t = Peek();
        if (IsPunct("{"))
            return ParseBlock();
        auto s = std::make_unique<Stmt>();
        s->pos = t.pos;
        if (Accept(";")) {
            s->kind = Stmt::Kind::Empty;
            return s;
        }
        if (t.kind == Token::Kind::Ident) {
            if (t.text == "return") {
                Take();
                s->kind = Stmt::Kind::Return;
                if (!IsPunct(";"))
                    s->value = ParseExpr();
                Expect(";");
                return s;
            }
            if (t.text == "if") {
                Take();
                s->kind = Stmt::Kind::If;
                Expect("(");
                s->value = ParseExpr();
                Expect(")");
                // The body of an If always has two entries: the branch taken when the condition
                // holds, then the else branch or null. Code that walks the tree must allow for the
                // null. An else belongs to the nearest if, because the inner call gets to see it
                // first, and each link of an "else if" chain nests one level deeper.
                s->body.push_back(ParseStatement());
                if (Peek().kind == Token::Kind::Ident && Peek().text == "else") {
                    Take();
                    s->body.push_back(ParseStatement());
                } else {
                    s->body.push_back(nullptr);
                }
                return s;
            }
            // A stray "else" is let through on purpose of the message: ParsePrimary then reports
            // it as an unexpected keyword, not as an unsupported one.
            if (IsReserved(t.text) && t.text != "else")
                throw CompileError(t.pos, "'" + t.text + "' is not supported");
            if (t.text == "const" || t.text == "uniform")
                Take();
            TypeName type;
            // A type followed by a name declares; a type followed by '(' constructs.
            if (Peek().kind == Token::Kind::Ident && !IsPunct("(", 1) && ParseTypeName(type)) {
                s->kind = Stmt::Kind::Decl;
                s->type = type;
                do {
                    // declaratorPos and declarators grow together, so the same index in both
                    // describes the same variable. A variable without an initialiser has a null
                    // second member.
                    s->declaratorPos.push_back(Peek().pos);
                    std::string name = ExpectIdent("a variable name");
                    if (IsPunct(":"))
                        throw CompileError(Peek().pos, "semantics on local variables are not supported");
                    std::unique_ptr<Expr> init;
                    // Uses ParseTernary rather than ParseExpr, because a comma here separates
                    // variables: "float a = 1, b = 2;" gives two declarators.
                    if (Accept("="))
                        init = IsPunct("{") ? ParseInitList() : ParseTernary();
                    s->declarators.emplace_back(std::move(name), std::move(init));
                } while (Accept(","));
                Expect(";");
                return s;
            }
        }
        // The left side of an assignment is read as an ordinary expression, and nothing here
        // checks that it can be assigned to. Assignment exists only at statement level, so "a = b
        // = c;" fails at the second '=' where ';' is expected.
        auto e = ParseExpr();
        static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/="};
        for (const char* op : kAssign)
            if (IsPunct(op)) {
                Take();
                s->kind = Stmt::Kind::Assign;
                s->op = op;
                s->target = std::move(e);
                s->value = ParseExpr();
                Expect(";");
                return s;
            }
        if (IsPunct("%=") || IsPunct("++") || IsPunct("--"))
            throw CompileError(Peek().pos, "operator '" + Peek().text + "' is not supported");
        s->kind = Stmt::Kind::Eval;
        s->value = std::move(e);
        Expect(";");
        return s;
    }

    // For places where a comma has no meaning. Arguments, initialiser lists and local declarators
    // call ParseTernary directly, since there the comma is a separator.
    std::unique_ptr<Expr> ParseExpr() {
        auto e = ParseTernary();
        if (IsPunct(","))
            throw CompileError(Peek().pos, "the comma operator is not supported");
        return e;
    }

    std::unique_ptr<Expr> MakeBinary(const Token& op, std::unique_ptr<Expr> l, std::unique_ptr<Expr> r) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->pos = op.pos;
        e->name = op.text;
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    // The arguments are condition, value if true, value if false. Both values recurse into this
    // rule, which makes the operator right-associative: "a ? b : c ? d : e" groups as "a ? b : (c
    // ? d : e)".
    std::unique_ptr<Expr> ParseTernary() {
        DepthGuard guard(*this, Peek().pos);
        auto cond = ParseBinary(0);
        if (!IsPunct("?"))
            return cond;
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Ternary;
        e->pos = Take().pos;
        e->args.push_back(std::move(cond));
        e->args.push_back(ParseTernary());
        Expect(":");
        e->args.push_back(ParseTernary());
        return e;
    }

    // A higher number binds tighter, and -1 ends an operand chain, as for ')', ';' or '='. The
    // bitwise, shift and remainder operators have a level only so that ParseBinary reaches them
    // and can reject them by name.
    static int Precedence(const Token& t) {
        if (t.kind != Token::Kind::Punct)
            return -1;
        const std::string& s = t.text;
        if (s == "||") return 0;
        if (s == "&&") return 1;
        if (s == "|" || s == "^" || s == "&") return 2;
        if (s == "==" || s == "!=") return 3;
        if (s == "<" || s == ">" || s == "<=" || s == ">=") return 4;
        if (s == "<<" || s == ">>") return 5;
        if (s == "+" || s == "-") return 6;
        if (s == "*" || s == "/" || s == "%") return 7;
        return -1;
    }

    // Precedence climbing: takes operators of level minPrec or higher and leaves the rest to the
    // caller. The right side asks for one level more, so equal operators group to the left. In "a
    // - b - c" the right side of the first '-' is read with minimum 7, stops at the second '-'
    // (level 6), and the loop builds (a - b) - c. In "a + b * c" the '*' is level 7, so b * c is
    // read first.
    std::unique_ptr<Expr> ParseBinary(int minPrec) {
        DepthGuard guard(*this, Peek().pos);
        auto left = ParseUnary();
        for (;;) {
            int prec = Precedence(Peek());
            if (prec < minPrec || prec < 0)
                return left;
            const Token& op = Take();
            if (op.text == "|" || op.text == "^" || op.text == "&" || op.text == "<<" || op.text == ">>" ||
                op.text == "%")
                throw CompileError(op.pos, "operator '" + op.text + "' is not supported");
            auto right = ParseBinary(prec + 1);
            left = MakeBinary(op, std::move(left), std::move(right));
        }
    }

    std::unique_ptr<Expr> ParseUnary() {
        DepthGuard guard(*this, Peek().pos);
        const Token& t = Peek();
        if (IsPunct("-") || IsPunct("+") || IsPunct("!")) {
            Take();
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->pos = t.pos;
            e->name = t.text;
            // The operand is another unary expression including its postfix part, so "-a.x"
            // negates a.x, and "-a * b" is (-a) * b.
            e->args.push_back(ParseUnary());
            return e;
        }
        if (IsPunct("~") || IsPunct("++") || IsPunct("--"))
            throw CompileError(t.pos, "operator '" + t.text + "' is not supported");
        // A cast: '(' type ')'
        if (IsPunct("(") && Peek(1).kind == Token::Kind::Ident && IsPunct(")", 2)) {
            // "(name)" may be a cast or a variable in parentheses, and only the name can tell. If
            // it is not a type, the cursor returns to the '(' and ParsePrimary reads it as a
            // parenthesised expression.
            std::size_t save = mAt;
            SourcePos pos = Take().pos;
            TypeName type;
            if (ParseTypeName(type)) {
                Expect(")");
                auto e = std::make_unique<Expr>();
                e->kind = Expr::Kind::Cast;
                e->pos = pos;
                e->type = type;
                // A cast applies to the next unary expression only: "(float3)a * b" casts a and
                // then multiplies.
                e->args.push_back(ParseUnary());
                return e;
            }
            mAt = save;
        }
        return ParsePostfix(ParsePrimary());
    }

    std::unique_ptr<Expr> ParsePrimary() {
        const Token& t = Peek();
        auto e = std::make_unique<Expr>();
        e->pos = t.pos;
        if (t.kind == Token::Kind::Number) {
            Take();
            e->kind = Expr::Kind::Number;
            e->number = t.number;
            e->isInteger = t.isInteger;
            return e;
        }
        if (Accept("(")) {
            // Parentheses leave no node of their own; the grouping survives only in the shape of
            // the tree.
            auto inner = ParseExpr();
            Expect(")");
            return inner;
        }
        if (t.kind == Token::Kind::Ident) {
            // The boolean literals become the integer numbers 1 and 0, so the tree has no separate
            // boolean constant.
            if (t.text == "true" || t.text == "false") {
                Take();
                e->kind = Expr::Kind::Number;
                e->number = t.text == "true" ? 1 : 0;
                e->isInteger = true;
                return e;
            }
            TypeName type;
            // The '(' is tested first because ParseTypeName consumes the name on success. That
            // leaves the cursor on the '(' that ParseArgs expects.
            if (IsPunct("(", 1) && ParseTypeName(type)) {
                e->kind = Expr::Kind::Constructor;
                e->type = type;
                ParseArgs(*e);
                return e;
            }
            if (IsReserved(t.text) || t.text == "uniform" || t.text == "const")
                Fail(t, "unexpected keyword");
            Take();
            e->name = t.text;
            if (IsPunct("(")) {
                e->kind = Expr::Kind::Call;
                ParseArgs(*e);
            } else {
                e->kind = Expr::Kind::Ident;
            }
            return e;
        }
        Fail(t, "expected an expression");
    }

    void ParseArgs(Expr& e) {
        Expect("(");
        if (!IsPunct(")")) {
            do
                e.args.push_back(ParseTernary());
            while (Accept(","));
        }
        Expect(")");
    }

    // Wraps the expression once per suffix, from left to right, with the inner expression as
    // args[0]. "m[0].xy" becomes a Member named xy whose argument is an Index of m and 0. Member
    // names are stored without being checked.
    std::unique_ptr<Expr> ParsePostfix(std::unique_ptr<Expr> e) {
        for (;;) {
            if (IsPunct(".")) {
                SourcePos pos = Take().pos;
                auto m = std::make_unique<Expr>();
                m->kind = Expr::Kind::Member;
                m->pos = pos;
                m->name = ExpectIdent("a member name");
                m->args.push_back(std::move(e));
                e = std::move(m);
            } else if (IsPunct("[")) {
                SourcePos pos = Take().pos;
                auto m = std::make_unique<Expr>();
                m->kind = Expr::Kind::Index;
                m->pos = pos;
                m->args.push_back(std::move(e));
                m->args.push_back(ParseExpr());
                Expect("]");
                e = std::move(m);
            } else if (IsPunct("++") || IsPunct("--")) {
                throw CompileError(Peek().pos, "operator '" + Peek().text + "' is not supported");
            } else {
                return e;
            }
        }
    }

    std::vector<Token> mTok;
    std::size_t mAt = 0;
    int mDepth = 0;
};

} // namespace

// Lexing finishes before parsing starts, so a bad character near the end of the source is reported
// ahead of a syntax error near its beginning. Throws CompileError on failure; empty source gives
// an empty Module.
Module ParseShader(const std::string& source) {
    Parser parser(Lexer(source).Run());
    return parser.Run();
}

} // namespace shader
