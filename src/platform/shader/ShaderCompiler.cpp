// Checks a parsed shader and turns its entry function into a PixelProgram.
// Both sides of an `if` run for every pixel; an assignment under a condition
// becomes a per-pixel select of the new and the old value.
#include "platform/shader/ShaderCompiler.h"

#include "platform/shader/PixelProgram.h"
#include "platform/shader/ShaderAst.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace shader {
namespace {

using Stage = gpu::ShaderCode::Stage;

// Bounds the temps that are live at the same moment, not the total a program uses, because
// AllocTemp hands freed registers out again.
constexpr int kMaxTemps = 256;
// Counts distinct entries in the literal pool; Literal shares one entry among equal values, so
// repeated numbers cost nothing more.
constexpr int kMaxLiterals = 1024;
// These three sizes set the length of the occupancy tables in AllocateGlobals. They count
// registers, so a float4x4 uses up four of them.
constexpr int kPixelConstantRegisters = 32;
constexpr int kVertexConstantRegisters = 256;
constexpr int kSamplerRegisters = 16;

std::string TypeText(const TypeName& t) {
    switch (t.base) {
    case TypeName::Base::Float: return t.dim == 1 ? "float" : "float" + std::to_string(t.dim);
    case TypeName::Base::Matrix: return "float4x4";
    case TypeName::Base::Sampler: return "sampler";
    case TypeName::Base::Void: break;
    }
    return "void";
}

// Builds a line such as "(3,14): error: text" without the newline; Run and CompileShader add that
// themselves.
std::string Format(SourcePos pos, const char* kind, const std::string& text) {
    return "(" + std::to_string(pos.line) + "," + std::to_string(pos.col) + "): " + kind + ": " + text;
}

// What an expression yields: where to read the result, and whether a temp goes with it. Reading a
// variable leaves temp at -1, so freeing the Value cannot release the variable's register. Copies
// share the number in temp, so just one of them may be freed; the others must then be dropped.
struct Value {
    TypeName type;
    Operand op;
    int temp = -1;  // owned temp register, freed when the value is used up
    int sampler = -1;
    // While this is set, lit holds the same components that op reads. Negation, arithmetic and
    // constructors use it to compute at compile time, so code that changes the swizzle of a
    // literal must change lit with it.
    bool literal = false;
    float lit[4] = {0, 0, 0, 0};
    int Dim() const { return type.dim; }
};

// What a name stands for. A parameter starts out as a read of its input and gets a temp when it is
// first written; ownsTemp tells PopScope to give the register back.
struct Variable {
    TypeName type;
    Operand op;
    bool uniform = false;
    bool ownsTemp = false;
    int sampler = -1;
};

// Turns a scalar operand into one that reads the same component in all four places: a swizzle of
// 2,1,0,3 becomes 2,2,2,2. No instruction is needed.
Operand Broadcast(const Operand& o) {
    Operand r = o;
    for (auto& s : r.swizzle)
        s = o.swizzle[0];
    return r;
}

TypeName FloatType(int dim) { return {TypeName::Base::Float, dim}; }

// Initial values of globals: literals, constructors and brace lists of them.
void EvalConst(const Expr& e, std::vector<float>& out) {
    // Results are appended to out, so nested lists come out flat: {1, float2(2, 3)} gives 1, 2, 3.
    // The number of values is checked by AllocateGlobals, which knows the declared type.
    switch (e.kind) {
    case Expr::Kind::Number:
        out.push_back(static_cast<float>(e.number));
        return;
    case Expr::Kind::Unary: {
        std::vector<float> v;
        EvalConst(*e.args[0], v);
        // Works on each component. For "!" a zero becomes 1 and any other value 0; a plus sign
        // leaves the values as they are.
        for (float f : v)
            out.push_back(e.name == "-" ? -f : e.name == "!" ? (f == 0 ? 1.0f : 0.0f) : f);
        return;
    }
    case Expr::Kind::Constructor:
    case Expr::Kind::InitList:
        // Constructors of other types leave the switch and end in the error at the bottom of the
        // function.
        if (e.kind == Expr::Kind::Constructor && e.type.base != TypeName::Base::Float &&
            e.type.base != TypeName::Base::Matrix)
            break;
        for (const auto& a : e.args)
            EvalConst(*a, out);
        return;
    case Expr::Kind::Binary: {
        std::vector<float> a, b;
        EvalConst(*e.args[0], a);
        EvalConst(*e.args[1], b);
        // Sizes may differ only when one side is a single value, which is then repeated: 2 *
        // float3(1, 2, 3) gives 2, 4, 6.
        if (a.size() != b.size() && a.size() != 1 && b.size() != 1)
            throw CompileError(e.pos, "operands of '" + e.name + "' differ in size");
        std::size_t n = std::max(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            float x = a[a.size() == 1 ? 0 : i], y = b[b.size() == 1 ? 0 : i];
            if (e.name == "+") out.push_back(x + y);
            else if (e.name == "-") out.push_back(x - y);
            else if (e.name == "*") out.push_back(x * y);
            else if (e.name == "/") out.push_back(x / y);
            else throw CompileError(e.pos, "operator '" + e.name + "' is not allowed in an initial value");
        }
        return;
    }
    default:
        break;
    }
    throw CompileError(e.pos, "initial value must be a literal expression");
}

// Generates code in one walk over the tree: expressions return a Value and append instructions to
// mCode, statements bind names and write registers. Errors are thrown as CompileError and end in
// Run. An object serves for one Run, which moves the code and literals out of it, and the module
// must outlive it because only a reference is kept.
class Generator {
public:
    Generator(const Module& module, Stage stage) : mModule(module), mStage(stage) {}

    CompileOutput Run(std::string_view entry) {
        CompileOutput out;
        try {
            // Globals have to come first. Literal operands are numbered from mConstantRegisters,
            // so that value must be final before any expression is generated.
            std::vector<ConstantDesc> constants = AllocateGlobals();
            const Function* f = FindEntry(entry);
            GenerateFunction(*f);
            out.constants = std::make_shared<ConstantTable>(mStage, std::move(constants));
            // Must follow GenerateFunction, which fills the code, the temp count, the literals and
            // the result operand passed here.
            out.code = std::make_shared<PixelProgram>(mStage, std::move(mCode), mTempHigh, mConstantRegisters,
                                                      std::move(mLiterals), mResult);
        } catch (const CompileError& e) {
            mMessages.push_back(Format(e.pos, "error", e.what()));
            // Both pointers are cleared together, so a failed compile returns messages alone.
            // Warnings collected before the error stay in front of it.
            out.code.reset();
            out.constants.reset();
        }
        for (const std::string& m : mMessages)
            out.messages += m + "\n";
        return out;
    }

private:
    void Warn(SourcePos pos, const std::string& text) { mMessages.push_back(Format(pos, "warning", text)); }

    // --- globals and the constant table ---------------------------------------------------------

    std::vector<ConstantDesc> AllocateGlobals() {
        int maxRegs = mStage == Stage::Pixel ? kPixelConstantRegisters : kVertexConstantRegisters;
        // Constants and samplers have separate register files, so c0 and s0 can both be in use.
        std::vector<bool> usedC(static_cast<std::size_t>(maxRegs)), usedS(kSamplerRegisters);
        std::vector<ConstantDesc> descs;
        std::vector<const Global*> order;
        for (const Global& g : mModule.globals) {
            if (mGlobals.count(g.name))
                throw CompileError(g.pos, "redefinition of '" + g.name + "'");
            // During this loop mGlobals serves as a set of names seen so far. It is cleared
            // afterwards and filled with the real variables once their registers are known.
            mGlobals[g.name] = Variable{};
            order.push_back(&g);
        }
        mGlobals.clear();
        // Explicit registers first, then the rest in source order into the lowest free ones.
        std::vector<int> reg(order.size(), -1);
        // With `float4 a; float4x4 m : register(c0);` the first pass gives m c0 to c3 and the
        // second gives a c4. In a single pass a would take c0 and m would be refused.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < order.size(); ++i) {
                const Global& g = *order[i];
                bool sampler = g.type.base == TypeName::Base::Sampler;
                int rows = g.type.base == TypeName::Base::Matrix ? 4 : 1;
                std::vector<bool>& used = sampler ? usedS : usedC;
                int limit = static_cast<int>(used.size());
                if (pass == 0) {
                    if (g.registerIndex < 0)
                        continue;
                    if (g.registerClass != (sampler ? 's' : 'c'))
                        throw CompileError(g.registerPos, "register class does not fit the type " + TypeText(g.type));
                    // The last row must fit too. With 32 pixel constants a float4x4 may start at
                    // c28, since 28 + 4 = 32, but not at c29.
                    if (g.registerIndex + rows > limit)
                        throw CompileError(g.registerPos, "register is out of range");
                    for (int r = g.registerIndex; r < g.registerIndex + rows; ++r) {
                        if (used[static_cast<std::size_t>(r)])
                            throw CompileError(g.registerPos, "register is already used by another constant");
                        used[static_cast<std::size_t>(r)] = true;
                    }
                    reg[i] = g.registerIndex;
                } else if (reg[i] < 0) {
                    int found = -1;
                    // First fit over consecutive registers. If c0 and c2 are taken, a float4x4
                    // goes to c3 to c6, and a float declared after it still gets c1.
                    for (int r = 0; r + rows <= limit && found < 0; ++r) {
                        bool fits = true;
                        for (int k = r; k < r + rows; ++k)
                            fits = fits && !used[static_cast<std::size_t>(k)];
                        if (fits)
                            found = r;
                    }
                    if (found < 0)
                        throw CompileError(g.pos, "too many constants: no register left for '" + g.name + "'");
                    for (int k = found; k < found + rows; ++k)
                        used[static_cast<std::size_t>(k)] = true;
                    reg[i] = found;
                }
            }
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Global& g = *order[i];
            ConstantDesc d;
            d.name = g.name;
            d.registerIndex = reg[i];
            Variable v;
            v.type = g.type;
            v.uniform = true;
            if (g.type.base == TypeName::Base::Sampler) {
                d.kind = ConstantDesc::Kind::Sampler;
                d.rows = 1;
                d.columns = 1;
                if (g.init)
                    throw CompileError(g.init->pos, "a sampler cannot have an initial value");
                // A sampler is known by this number alone; its op is not filled in, and GenCall
                // passes the number on to the Tex instruction.
                v.sampler = reg[i];
            } else {
                d.rows = g.type.base == TypeName::Base::Matrix ? 4 : 1;
                d.columns = g.type.base == TypeName::Base::Matrix ? 4 : g.type.dim;
                // Every row takes a full register of four floats whatever its width, so a float3
                // has four defaults and the last one stays 0.
                d.defaults.assign(static_cast<std::size_t>(d.rows) * 4, 0.0f);
                if (g.init) {
                    std::vector<float> values;
                    EvalConst(*g.init, values);
                    std::size_t want = static_cast<std::size_t>(d.rows * d.columns);
                    // A single value fills the whole constant: `float4 x = 1` becomes 1, 1, 1, 1,
                    // and a float4x4 gets the value in all 16 places.
                    if (values.size() == 1 && want > 1)
                        values.assign(want, values[0]);
                    if (values.size() != want)
                        throw CompileError(g.init->pos, "initial value of '" + g.name + "' needs " +
                                                            std::to_string(want) + " values, not " +
                                                            std::to_string(values.size()));
                    // Values are packed by columns but stored with a stride of four. For a
                    // float4x4 value 6 is row 1, column 2, at index 1 * 4 + 2 = 6.
                    for (std::size_t k = 0; k < want; ++k)
                        d.defaults[(k / static_cast<std::size_t>(d.columns)) * 4 + k % static_cast<std::size_t>(d.columns)] =
                            values[k];
                    d.hasDefault = true;
                }
                v.op.kind = Operand::Kind::Uniform;
                v.op.index = static_cast<std::uint16_t>(reg[i]);
                // This is one past the highest register in use, not the number of constants: a
                // lone float4 at c5 makes it 6. Gaps count, because literals are placed after this
                // index and must not overlap a constant. Samplers do not count.
                mConstantRegisters = std::max(mConstantRegisters, reg[i] + d.rows);
            }
            mGlobals[g.name] = v;
            descs.push_back(std::move(d));
        }
        return descs;
    }

    const Function* FindEntry(std::string_view entry) {
        const Function* found = nullptr;
        // The loop does not stop at the first match, so a second function with the entry's name is
        // reported instead of being ignored.
        for (const Function& f : mModule.functions)
            if (f.name == entry) {
                if (found)
                    throw CompileError(f.pos, "redefinition of '" + f.name + "'");
                found = &f;
            }
        if (!found)
            throw CompileError({1, 1}, "entry point '" + std::string(entry) + "' not found");
        return found;
    }

    // --- temps, literals, instructions -----------------------------------------------------------

    int AllocTemp(SourcePos pos) {
        // Takes the lowest free register before growing the list, so mTempHigh ends up as the
        // largest number of temps held at once. A reused register still holds what its last owner
        // wrote; the caller must write a component before reading it.
        for (std::size_t i = 0; i < mTempUsed.size(); ++i)
            if (!mTempUsed[i]) {
                mTempUsed[i] = true;
                return static_cast<int>(i);
            }
        if (static_cast<int>(mTempUsed.size()) >= kMaxTemps)
            throw CompileError(pos, "program is too complex");
        mTempUsed.push_back(true);
        mTempHigh = static_cast<int>(mTempUsed.size());
        return mTempHigh - 1;
    }

    // Marks the register as free but leaves v.op intact. Callers use that to release an input
    // first and then push the instruction that reads it. Resetting temp makes a second call on the
    // same Value harmless.
    void Free(Value& v) {
        if (v.temp >= 0)
            mTempUsed[static_cast<std::size_t>(v.temp)] = false;
        v.temp = -1;
    }

    Value Literal(const float* values, int dim, SourcePos pos) {
        // Components past dim repeat the first value: the scalar 2 is stored as 2, 2, 2, 2 and
        // float3(1, 2, 3) as 1, 2, 3, 1. A scalar and a vector can thus share an entry.
        gpu::Vec4 l{values[0], dim > 1 ? values[1] : values[0], dim > 2 ? values[2] : values[0],
                    dim > 3 ? values[3] : values[0]};
        std::size_t index = 0;
        for (; index < mLiterals.size(); ++index) {
            const gpu::Vec4& o = mLiterals[index];
            // Compares bits rather than numbers: 0 and -0 keep separate entries, and a NaN with
            // the same bits is found again, which a comparison with == would miss.
            if (std::memcmp(&o, &l, sizeof l) == 0)
                break;
        }
        if (index == mLiterals.size()) {
            if (mLiterals.size() >= kMaxLiterals)
                throw CompileError(pos, "too many literal values");
            mLiterals.push_back(l);
        }
        Value v;
        v.type = FloatType(dim);
        v.op.kind = Operand::Kind::Uniform;
        // Literal operands are numbered after the constant registers, which are known by now.
        v.op.index = static_cast<std::uint16_t>(mConstantRegisters + static_cast<int>(index));
        v.literal = true;
        for (int k = 0; k < 4; ++k)
            v.lit[k] = values[k < dim ? k : 0];
        return v;
    }

    Value Literal(float f, SourcePos pos) {
        float v[4] = {f, f, f, f};
        return Literal(v, 1, pos);
    }

    // Bit k stands for component k, so a float3 gives binary 111.
    static std::uint8_t MaskOf(int dim) { return static_cast<std::uint8_t>((1u << dim) - 1); }

    // The meaning of count depends on the instruction: Dot gets the number of components to sum
    // and Tex the sampler register. Everything else leaves it at 4.
    void Push(Op op, int dst, std::uint8_t mask, const Operand& a, const Operand& b = {}, const Operand& c = {},
              int count = 4) {
        Instr in;
        in.op = op;
        in.dst = static_cast<std::uint16_t>(dst);
        in.mask = mask;
        in.a = a;
        in.b = b;
        in.c = c;
        in.count = static_cast<std::uint8_t>(count);
        mCode.push_back(in);
    }

    // Wraps a register the caller has just allocated; from here on the returned Value owns it.
    Value TempValue(int temp, int dim) {
        Value v;
        v.type = FloatType(dim);
        v.op.kind = Operand::Kind::Temp;
        v.op.index = static_cast<std::uint16_t>(temp);
        v.temp = temp;
        return v;
    }

    // One instruction over inputs of equal dimension; inputs are freed first, so the result may reuse one.
    Value Emit(Op op, int dim, SourcePos pos, std::initializer_list<Value*> inputs) {
        // For a + b with a in temp 0 and b in temp 1, both are released and the result goes to
        // temp 0. This relies on an instruction reading its inputs before it writes. Results built
        // by several instructions must not be made this way; see GenConstructor and Mul.
        std::array<Operand, 3> ops{};
        int i = 0;
        for (Value* v : inputs) {
            ops[static_cast<std::size_t>(i++)] = v->op;
            Free(*v);
        }
        int t = AllocTemp(pos);
        Push(op, t, MaskOf(dim), ops[0], ops[1], ops[2]);
        return TempValue(t, dim);
    }

    // --- types --------------------------------------------------------------------------------

    void RequireFloat(const Value& v, SourcePos pos, const std::string& what) {
        // Callers check this before they use Dim(), which describes a value only when its type is
        // a float vector. The sampler and matrix cases come first to give a message that says how
        // such a value may be used.
        if (v.type.base == TypeName::Base::Sampler)
            throw CompileError(pos, "a sampler can only be read with tex2D, not used in " + what);
        if (v.type.base == TypeName::Base::Matrix)
            throw CompileError(pos, "float4x4 values can only be used with mul or [row], not in " + what);
        if (v.type.base != TypeName::Base::Float)
            throw CompileError(pos, "void value used in " + what);
    }

    // Changes the dimension without an instruction. A scalar is spread over all components, a
    // longer vector just loses its tail, so a float4 read as float2 keeps xy, and a shorter vector
    // is an error. The Value keeps its temp, so ownership passes through.
    Value Coerce(Value v, int dim, SourcePos pos, bool warnTruncation = true) {
        if (v.Dim() == dim)
            return v;
        if (v.Dim() == 1) {
            v.op = Broadcast(v.op);
            for (int k = 1; k < 4; ++k)
                v.lit[k] = v.lit[0];
        } else if (v.Dim() > dim) {
            if (warnTruncation)
                Warn(pos, "implicit truncation of vector type");
        } else {
            throw CompileError(pos, "cannot implicitly convert from '" + TypeText(v.type) + "' to '" +
                                        TypeText(FloatType(dim)) + "'");
        }
        v.type.dim = dim;
        return v;
    }

    // The dimension that inputs of a componentwise operation share.
    int CommonDim(std::initializer_list<const Value*> values) {
        int dim = 1;
        bool first = true;
        for (const Value* v : values) {
            if (v->Dim() == 1)
                continue;
            // The first vector replaces the starting 1; taking the minimum right away would hold
            // the result at 1.
            dim = first ? v->Dim() : std::min(dim, v->Dim());
            first = false;
        }
        return dim;
    }

    // --- expressions --------------------------------------------------------------------------

    const Variable* Lookup(const std::string& name) const {
        // Searches from the innermost scope outwards and then the globals, so a local hides a
        // global of the same name. Returns null for an unknown name and leaves the message to the
        // caller.
        for (auto it = mScopes.rbegin(); it != mScopes.rend(); ++it) {
            auto f = it->find(name);
            if (f != it->end())
                return &f->second;
        }
        auto g = mGlobals.find(name);
        return g == mGlobals.end() ? nullptr : &g->second;
    }

    // Leaves the globals out, which lets GenAssign tell a write to a constant from an undeclared
    // name.
    Variable* LookupLocal(const std::string& name) {
        for (auto it = mScopes.rbegin(); it != mScopes.rend(); ++it) {
            auto f = it->find(name);
            if (f != it->end())
                return &f->second;
        }
        return nullptr;
    }

    // Appends the instructions that compute e and returns where the result is. The caller takes
    // over any temp in the Value and has to free it, pass it on or give it to a variable.
    Value Gen(const Expr& e) {
        switch (e.kind) {
        case Expr::Kind::Number:
            return Literal(static_cast<float>(e.number), e.pos);
        case Expr::Kind::Ident: {
            const Variable* var = Lookup(e.name);
            if (!var)
                throw CompileError(e.pos, "undeclared identifier '" + e.name + "'");
            // No copy is made: the Value reads the variable's own register and temp stays -1. That
            // works because generating an expression writes to no variable, so the register cannot
            // change before it is read.
            Value v;
            v.type = var->type;
            v.op = var->op;
            v.sampler = var->sampler;
            return v;
        }
        case Expr::Kind::Unary: {
            Value v = Gen(*e.args[0]);
            RequireFloat(v, e.pos, "an arithmetic expression");
            if (e.name == "+")
                return v;
            if (e.name == "-") {
                // Folding here keeps the result a literal, so -1 * 2 can go on to become the
                // single pool entry -2.
                if (v.literal) {
                    float n[4];
                    for (int k = 0; k < 4; ++k)
                        n[k] = -v.lit[k];
                    return Literal(n, v.Dim(), e.pos);
                }
                return Emit(Op::Neg, v.Dim(), e.pos, {&v});
            }
            return Emit(Op::Not, v.Dim(), e.pos, {&v});
        }
        case Expr::Kind::Binary:
            return GenBinary(e);
        case Expr::Kind::Ternary: {
            // Both results are computed for every pixel and Select picks one per component.
            Value c = Gen(*e.args[0]);
            Value a = Gen(*e.args[1]);
            Value b = Gen(*e.args[2]);
            RequireFloat(c, e.pos, "a condition");
            RequireFloat(a, e.args[1]->pos, "'?:'");
            RequireFloat(b, e.args[2]->pos, "'?:'");
            int dim = CommonDim({&a, &b});
            // A vector condition takes part in the size: a float3 condition with two scalars gives
            // a float3, and with a float4 on one side it cuts the result to three components. A
            // scalar condition is spread instead.
            if (c.Dim() != 1 && dim == 1)
                dim = c.Dim();
            else if (c.Dim() != 1)
                dim = std::min(dim, c.Dim());
            c = Coerce(c, dim, e.pos);
            a = Coerce(a, dim, e.pos);
            b = Coerce(b, dim, e.pos);
            return Emit(Op::Select, dim, e.pos, {&c, &a, &b});
        }
        case Expr::Kind::Call:
            return GenCall(e);
        case Expr::Kind::Constructor:
        case Expr::Kind::InitList:
            // The empty type for a brace list is a filler; GenConstructor rejects such a list
            // before it looks at the type.
            return GenConstructor(e, e.kind == Expr::Kind::Constructor ? e.type : TypeName{});
        case Expr::Kind::Member:
            return GenSwizzle(e);
        case Expr::Kind::Index:
            return GenIndex(e);
        case Expr::Kind::Cast: {
            Value v = Gen(*e.args[0]);
            RequireFloat(v, e.pos, "a cast");
            if (e.type.base != TypeName::Base::Float)
                throw CompileError(e.pos, "cannot cast to '" + TypeText(e.type) + "'");
            // A written cast asks for the shorter type, so the truncation warning is switched off.
            return Coerce(v, e.type.dim, e.pos, false);
        }
        }
        throw CompileError(e.pos, "unsupported expression");
    }

    Value GenBinary(const Expr& e) {
        Value a = Gen(*e.args[0]);
        Value b = Gen(*e.args[1]);
        RequireFloat(a, e.args[0]->pos, "'" + e.name + "'");
        RequireFloat(b, e.args[1]->pos, "'" + e.name + "'");
        return Binary(e.name, a, b, e.pos);
    }

    // Takes values instead of expressions so that compound assignments and mul with a scalar can
    // share it with GenBinary.
    Value Binary(const std::string& name, Value a, Value b, SourcePos pos) {
        static const std::map<std::string, Op> kOps = {
            {"+", Op::Add}, {"-", Op::Sub}, {"*", Op::Mul}, {"/", Op::Div}, {"<", Op::Lt},  {"<=", Op::Le},
            {">", Op::Gt},  {">=", Op::Ge}, {"==", Op::Eq}, {"!=", Op::Ne}, {"&&", Op::And}, {"||", Op::Or}};
        auto it = kOps.find(name);
        if (it == kOps.end())
            throw CompileError(pos, "operator '" + name + "' is not supported");
        int dim = CommonDim({&a, &b});
        a = Coerce(a, dim, pos);
        b = Coerce(b, dim, pos);
        // Relies on the order of the Op enum: the four arithmetic operators must not come after
        // Div, and comparisons and logic must. A comparison that got in here would be folded as a
        // division. Literals own no temp, so there is nothing to free on this path.
        if (a.literal && b.literal && it->second <= Op::Div) {
            float r[4];
            for (int k = 0; k < 4; ++k) {
                float x = a.lit[k], y = b.lit[k];
                r[k] = it->second == Op::Add ? x + y : it->second == Op::Sub ? x - y
                     : it->second == Op::Mul ? x * y : x / y;
            }
            return Literal(r, dim, pos);
        }
        return Emit(it->second, dim, pos, {&a, &b});
    }

    Value GenConstructor(const Expr& e, TypeName type) {
        if (e.kind == Expr::Kind::InitList)
            throw CompileError(e.pos, "a brace list can only be an initial value");
        if (type.base != TypeName::Base::Float)
            throw CompileError(e.pos, "cannot construct a '" + TypeText(type) + "' here");
        std::vector<Value> parts;
        int total = 0;
        bool allLiteral = true;
        for (const auto& a : e.args) {
            parts.push_back(Gen(*a));
            RequireFloat(parts.back(), a->pos, "a constructor");
            total += parts.back().Dim();
            allLiteral = allLiteral && parts.back().literal;
        }
        // A single scalar fills the vector: float3(x) is x, x, x. This has to precede the count
        // check, which would refuse one component for three.
        if (parts.size() == 1 && total == 1 && type.dim > 1)
            return Coerce(parts[0], type.dim, e.pos);
        // The parts must add up exactly; float3(float2, float2) has four components and is an
        // error, not a truncation.
        if (total != type.dim)
            throw CompileError(e.pos, "'" + TypeText(type) + "' needs " + std::to_string(type.dim) +
                                          " components, not " + std::to_string(total));
        if (parts.size() == 1)
            return parts[0];
        // Something like float4(1, 0, 0, 1) becomes one pool entry and needs no instruction.
        if (allLiteral) {
            float v[4];
            int k = 0;
            for (const Value& p : parts)
                for (int c = 0; c < p.Dim(); ++c)
                    v[k++] = p.lit[c];
            return Literal(v, type.dim, e.pos);
        }
        // Allocated while all parts still hold their temps. The result is written by one Mov per
        // part, and sharing a register with a later part would destroy it before it is read.
        int t = AllocTemp(e.pos);
        int k = 0;
        for (Value& p : parts) {
            Operand src{};
            src.kind = p.op.kind;
            src.index = p.op.index;
            // A swizzle is indexed by the component being written, so the source has to be shifted
            // along. In float3(s, v.yx) the second part has k = 1: swizzle[1] is 1, swizzle[2] is
            // 0, and the mask is binary 11 shifted to 110. The count check above keeps k + c below
            // 4.
            for (int c = 0; c < p.Dim(); ++c)
                src.swizzle[k + c] = p.op.swizzle[c];
            Push(Op::Mov, t, static_cast<std::uint8_t>(MaskOf(p.Dim()) << k), src);
            k += p.Dim();
            Free(p);
        }
        return TempValue(t, type.dim);
    }

    // Swizzle letters to component indices; empty when the name is not a swizzle.
    static std::vector<int> SwizzleOf(const std::string& name) {
        static const char* const kSets[] = {"xyzw", "rgba"};
        // All letters must come from one set, so "xg" matches neither. Names longer than four
        // letters are turned down as well.
        for (const char* set : kSets) {
            std::vector<int> sel;
            for (char ch : name) {
                const char* at = std::strchr(set, ch);
                // strchr also finds the terminating zero of the set, so a zero character in the
                // name has to be excluded separately.
                if (!at || ch == 0) {
                    sel.clear();
                    break;
                }
                sel.push_back(static_cast<int>(at - set));
            }
            if (!sel.empty() && sel.size() <= 4)
                return sel;
        }
        return {};
    }

    Value GenSwizzle(const Expr& e) {
        Value v = Gen(*e.args[0]);
        RequireFloat(v, e.pos, "a swizzle");
        std::vector<int> sel = SwizzleOf(e.name);
        if (sel.empty())
            throw CompileError(e.pos, "invalid subscript '" + e.name + "'");
        // A swizzle costs no instruction; r takes over the temp of v, which is not freed here.
        Value r = v;
        for (std::size_t i = 0; i < sel.size(); ++i) {
            if (sel[i] >= v.Dim())
                throw CompileError(e.pos, "invalid subscript '" + e.name + "' for a " + TypeText(v.type));
            // Selections are composed: v.zyx reads components 2, 1, 0, and taking .x of that gives
            // 2, the z of v. The check above uses the dimension of the inner value, so .z of a
            // float2 is refused.
            r.op.swizzle[i] = v.op.swizzle[sel[i]];
            r.lit[i] = v.lit[sel[i]];
        }
        // The places past the end repeat the first choice, which makes a one-letter swizzle such
        // as .y read 1, 1, 1, 1.
        for (std::size_t i = sel.size(); i < 4; ++i)
            r.op.swizzle[i] = r.op.swizzle[0];
        r.type = FloatType(static_cast<int>(sel.size()));
        return r;
    }

    static std::optional<int> ConstIndex(const Expr& e) {
        // The expression must be an integer number as written: 1.0 fails on isInteger, and -1 is a
        // Unary node rather than a Number.
        if (e.kind == Expr::Kind::Number && e.isInteger && e.number >= 0 && e.number < 4)
            return static_cast<int>(e.number);
        return std::nullopt;
    }

    Value GenIndex(const Expr& e) {
        Value base = Gen(*e.args[0]);
        std::optional<int> index = ConstIndex(*e.args[1]);
        if (!index)
            throw CompileError(e.args[1]->pos, "only the literal indices 0 to 3 are supported");
        if (base.type.base == TypeName::Base::Matrix) {
            // Rows lie in consecutive constant registers, so for a matrix at c4, m[2] simply reads
            // c6. The result is an ordinary float4, and m[2][1] picks a component of it in the
            // code below.
            Value row;
            row.type = FloatType(4);
            row.op.kind = Operand::Kind::Uniform;
            row.op.index = static_cast<std::uint16_t>(base.op.index + *index);
            return row;
        }
        RequireFloat(base, e.pos, "an index");
        if (*index >= base.Dim())
            throw CompileError(e.args[1]->pos, "index is out of range");
        Value r = base;
        r.op = base.op;
        // Filling the whole swizzle makes the result a proper scalar. Copying base into r also
        // carries its temp along, so the register stays held until r is used up.
        for (auto& s : r.op.swizzle)
            s = base.op.swizzle[*index];
        r.lit[0] = base.lit[*index];
        r.type = FloatType(1);
        return r;
    }

    Value GenCall(const Expr& e) {
        struct Intrinsic {
            const char* name;
            int args;
            Op op;
        };
        static const Intrinsic kComponentwise[] = {
            {"lerp", 3, Op::Lerp}, {"saturate", 1, Op::Saturate}, {"min", 2, Op::Min}, {"max", 2, Op::Max},
            {"abs", 1, Op::Abs},   {"step", 2, Op::Step},         {"sqrt", 1, Op::Sqrt}, {"pow", 2, Op::Pow},
            {"frac", 1, Op::Frac}, {"sin", 1, Op::Sin},           {"cos", 1, Op::Cos}};
        auto argCount = [&](std::size_t n) {
            if (e.args.size() != n)
                throw CompileError(e.pos, "'" + e.name + "' takes " + std::to_string(n) + " argument" +
                                              (n == 1 ? "" : "s"));
        };
        // Built-in names are tried before the functions of the module, so a module function called
        // lerp does not replace the built-in one.
        for (const Intrinsic& in : kComponentwise) {
            if (e.name != in.name)
                continue;
            argCount(static_cast<std::size_t>(in.args));
            std::vector<Value> v;
            for (const auto& a : e.args) {
                v.push_back(Gen(*a));
                RequireFloat(v.back(), a->pos, "'" + e.name + "'");
            }
            // In lerp(float3, float3, float) the scalar does not count: the size is 3 and the
            // scalar is spread over it by Coerce.
            int dim = in.args == 1 ? v[0].Dim() : in.args == 2 ? CommonDim({&v[0], &v[1]})
                                                               : CommonDim({&v[0], &v[1], &v[2]});
            for (Value& x : v)
                x = Coerce(x, dim, e.pos);
            if (in.args == 1)
                return Emit(in.op, dim, e.pos, {&v[0]});
            if (in.args == 2)
                return Emit(in.op, dim, e.pos, {&v[0], &v[1]});
            return Emit(in.op, dim, e.pos, {&v[0], &v[1], &v[2]});
        }
        if (e.name == "tex2D") {
            argCount(2);
            if (mStage != Stage::Pixel)
                throw CompileError(e.pos, "tex2D is not available in a vertex program");
            Value s = Gen(*e.args[0]);
            if (s.type.base != TypeName::Base::Sampler)
                throw CompileError(e.args[0]->pos, "the first argument of tex2D must be a sampler");
            Value uv = Gen(*e.args[1]);
            RequireFloat(uv, e.args[1]->pos, "tex2D");
            uv = Coerce(uv, 2, e.args[1]->pos);
            // Released before the allocation so the colour may land in the register of the
            // coordinates; uv.op still names it for the Tex below.
            Free(uv);
            int t = AllocTemp(e.pos);
            Push(Op::Tex, t, 0xF, uv.op, {}, {}, s.sampler);
            return TempValue(t, 4);
        }
        if (e.name == "dot") {
            argCount(2);
            Value a = Gen(*e.args[0]);
            Value b = Gen(*e.args[1]);
            RequireFloat(a, e.args[0]->pos, "dot");
            RequireFloat(b, e.args[1]->pos, "dot");
            return Dot(a, b, e.pos);
        }
        if (e.name == "mul") {
            argCount(2);
            return Mul(Gen(*e.args[0]), Gen(*e.args[1]), e);
        }
        // Changes only the message: a function that exists in the module is reported as not
        // callable, any other name as unknown.
        for (const Function& f : mModule.functions)
            if (f.name == e.name)
                throw CompileError(e.pos, "calls of functions ('" + e.name + "') are not supported");
        throw CompileError(e.pos, "'" + e.name + "' is not a supported function");
    }

    Value Dot(Value a, Value b, SourcePos pos) {
        int dim = CommonDim({&a, &b});
        a = Coerce(a, dim, pos);
        b = Coerce(b, dim, pos);
        Free(a);
        Free(b);
        int t = AllocTemp(pos);
        // The dimension goes into count so that only the shared components are summed; dot of a
        // float3 and a float4 sums three after a truncation warning. The sum is written to x
        // alone.
        Push(Op::Dot, t, 0x1, a.op, b.op, {}, dim);
        return TempValue(t, 1);
    }

    Value Mul(Value a, Value b, const Expr& e) {
        bool am = a.type.base == TypeName::Base::Matrix, bm = b.type.base == TypeName::Base::Matrix;
        if (am && bm)
            throw CompileError(e.pos, "mul of two matrices is not supported");
        // Without a matrix, mul is a plain product if either side is a scalar, and a dot product
        // for two vectors.
        if (!am && !bm) {
            RequireFloat(a, e.args[0]->pos, "mul");
            RequireFloat(b, e.args[1]->pos, "mul");
            if (a.Dim() == 1 || b.Dim() == 1)
                return Binary("*", a, b, e.pos);
            return Dot(a, b, e.pos);
        }
        Value& v = am ? b : a;
        const Value& m = am ? a : b;
        RequireFloat(v, e.args[am ? 1 : 0]->pos, "mul");
        // The vector is not converted here: a float3 must be extended in the shader, as in
        // float4(p, 1), since the fourth component matters to the result.
        if (v.Dim() != 4)
            throw CompileError(e.pos, "mul of a float4x4 needs a float4, not a " + TypeText(v.type));
        Operand row = m.op;
        int t = AllocTemp(e.pos);  // before v is freed: the result is built over several instructions
        if (am) {
            // column vector: component i is row i . v
            for (int i = 0; i < 4; ++i) {
                row.index = static_cast<std::uint16_t>(m.op.index + i);
                Push(Op::Dot, t, static_cast<std::uint8_t>(1u << i), row, v.op, {}, 4);
            }
        } else {
            // row vector: the sum of v.i times row i
            Operand dst{};
            dst.kind = Operand::Kind::Temp;
            dst.index = static_cast<std::uint16_t>(t);
            for (int i = 0; i < 4; ++i) {
                Operand vi = v.op;
                for (auto& s : vi.swizzle)
                    s = v.op.swizzle[i];
                row.index = static_cast<std::uint16_t>(m.op.index + i);
                // The first row starts the sum with a Mul, so the register needs no clearing, and
                // each Mad adds to what is there. For v = (1, 2, 0, 0) the result is row 0 plus
                // twice row 1.
                if (i == 0)
                    Push(Op::Mul, t, 0xF, vi, row);
                else
                    Push(Op::Mad, t, 0xF, vi, row, dst);
            }
        }
        Free(v);
        return TempValue(t, 4);
    }

    // --- statements ---------------------------------------------------------------------------

    void GenerateFunction(const Function& f) {
        if (f.result.base != TypeName::Base::Float)
            throw CompileError(f.pos, "'" + f.name + "': the entry must return a float vector");
        const char* outSemantic = mStage == Stage::Pixel ? "COLOR" : "POSITION";
        if (f.semantic != outSemantic && f.semantic != std::string(outSemantic) + "0")
            throw CompileError(f.pos, "'" + f.name + "': the result needs the semantic " + outSemantic);
        if (f.result.dim != 4)
            throw CompileError(f.pos, "'" + f.name + "': the result must be a float4");
        mResultDim = 4;
        // Parameters and the top level of the body share this scope, because the loop below walks
        // the body's statements directly. A local with the name of a parameter is therefore a
        // redefinition.
        mScopes.emplace_back();
        for (const Param& p : f.params) {
            if (p.type.base != TypeName::Base::Float)
                throw CompileError(p.pos, "parameter '" + p.name + "' must be a float vector");
            if (p.semantic.empty())
                throw CompileError(p.pos, "parameter '" + p.name + "' is missing a semantic");
            Variable v;
            v.type = p.type;
            v.op.kind = Operand::Kind::Input;
            // The parameter reads its input directly and needs no copy unless the body assigns to
            // it; EnsureWritable takes care of that.
            v.op.index = InputOf(p);
            if (mScopes.back().count(p.name))
                throw CompileError(p.pos, "redefinition of '" + p.name + "'");
            mScopes.back()[p.name] = v;
        }
        const Stmt& body = *f.body;
        bool returned = false;
        // The return is handled in this loop because it is accepted at the top level alone;
        // GenStatement refuses one inside a block or an if. Statements after it are neither
        // checked nor generated and give a single warning.
        for (const auto& s : body.body) {
            if (returned) {
                Warn(s->pos, "unreachable code");
                break;
            }
            if (s->kind == Stmt::Kind::Return) {
                GenReturn(*s);
                returned = true;
            } else {
                GenStatement(*s);
            }
        }
        if (!returned)
            throw CompileError(f.pos, "'" + f.name + "': not all paths return a value");
    }

    // Maps a semantic to an input register. Parameters with the same semantic are allowed and read
    // the same input.
    std::uint16_t InputOf(const Param& p) {
        const std::string& s = p.semantic;
        if (s == "COLOR" || s == "COLOR0")
            return kInputColor;
        if (s == "TEXCOORD" || s == "TEXCOORD0")
            return kInputTex0;
        if (s == "TEXCOORD1")
            return kInputTex1;
        if (mStage == Stage::Vertex && (s == "POSITION" || s == "POSITION0"))
            return kInputColor;  // vertex programs are checked, never run
        throw CompileError(p.pos, "input semantic '" + s + "' is not available");
    }

    void GenReturn(const Stmt& s) {
        if (!s.value)
            throw CompileError(s.pos, "the entry must return a value");
        Value v = Gen(*s.value);
        RequireFloat(v, s.value->pos, "return");
        v = Coerce(v, mResultDim, s.value->pos);
        // The result is recorded as an operand, without a copy: returning a parameter reads its
        // input, and returning 0.5 reads a literal in all four components. Nothing is generated
        // after this point, so the register keeps its value.
        mResult = v.op;
    }

    void GenStatement(const Stmt& s) {
        switch (s.kind) {
        case Stmt::Kind::Empty:
            return;
        case Stmt::Kind::Return:
            throw CompileError(s.pos, "return is only supported as the last statement of the entry");
        case Stmt::Kind::Block:
            mScopes.emplace_back();
            for (const auto& inner : s.body)
                GenStatement(*inner);
            PopScope();
            return;
        case Stmt::Kind::Eval: {
            Value v = Gen(*s.value);
            // The instructions stay in the program; only the register of the unused result is
            // given back.
            Free(v);
            return;
        }
        case Stmt::Kind::Decl:
            GenDecl(s);
            return;
        case Stmt::Kind::Assign:
            GenAssign(s);
            return;
        case Stmt::Kind::If:
            GenIf(s);
            return;
        }
    }

    void PopScope() {
        // A variable belongs to the scope that declared it. One that got its temp inside an inner
        // branch is therefore released with its own scope and not with the branch.
        for (auto& [name, var] : mScopes.back())
            if (var.ownsTemp)
                mTempUsed[var.op.index] = false;
        mScopes.pop_back();
    }

    void GenDecl(const Stmt& s) {
        if (s.type.base != TypeName::Base::Float)
            throw CompileError(s.pos, "local variables of type '" + TypeText(s.type) + "' are not supported");
        int dim = s.type.dim;
        for (std::size_t i = 0; i < s.declarators.size(); ++i) {
            const auto& [name, init] = s.declarators[i];
            SourcePos pos = s.declaratorPos[i];
            // Looks at the innermost scope only, so an inner block may reuse an outer name.
            if (mScopes.back().count(name))
                throw CompileError(pos, "redefinition of '" + name + "'");
            Variable var;
            var.type = s.type;
            var.ownsTemp = true;
            var.op.kind = Operand::Kind::Temp;
            if (init) {
                Value v;
                if (init->kind == Expr::Kind::InitList) {
                    Expr flat = FlattenList(*init);
                    v = GenConstructor(flat, s.type);
                } else {
                    v = Gen(*init);
                }
                RequireFloat(v, init->pos, "an initial value");
                v = Coerce(v, dim, init->pos);
                // A temp that the value owns can become the variable if it is read in plain order.
                // Otherwise a copy is needed: in `float3 a = b` the register belongs to b, and a
                // later write to a would change b too. (a + b).yx owns its temp but reads it
                // swapped.
                bool identity = v.temp >= 0;
                for (int k = 0; k < dim; ++k)
                    identity = identity && v.op.swizzle[k] == k;
                if (identity) {
                    var.op.index = static_cast<std::uint16_t>(v.temp);
                } else {
                    Free(v);
                    int t = AllocTemp(pos);
                    // The new register may be the one just released, so this can be a Mov onto
                    // itself that reorders the components.
                    Push(Op::Mov, t, MaskOf(dim), v.op);
                    var.op.index = static_cast<std::uint16_t>(t);
                }
            } else {
                int t = AllocTemp(pos);
                // The register may hold leftovers of an earlier owner, so a variable without an
                // initial value starts at zero.
                Push(Op::Mov, t, MaskOf(dim), Literal(0.0f, pos).op);
                var.op.index = static_cast<std::uint16_t>(t);
            }
            // Entered after its initial value was generated, so in `float x = x` the right side
            // finds an outer x. Declarations ignore the current condition: the name is new and
            // visible only inside the branch, so an unconditional write disturbs nothing.
            mScopes.back()[name] = var;
        }
    }

    // `float3 x = {a, b, c}` is a constructor of the declared type.
    Expr FlattenList(const Expr& list) {
        Expr e;
        e.kind = Expr::Kind::Constructor;
        e.pos = list.pos;
        for (const auto& a : list.args) {
            if (a->kind == Expr::Kind::InitList)
                throw CompileError(a->pos, "nested brace lists are only supported for globals");
            // The tree is const and owns its nodes, so the new constructor needs copies of the
            // arguments.
            e.args.push_back(Clone(*a));
        }
        return e;
    }

    static std::unique_ptr<Expr> Clone(const Expr& e) {
        auto c = std::make_unique<Expr>();
        c->kind = e.kind;
        c->pos = e.pos;
        c->number = e.number;
        c->isInteger = e.isInteger;
        c->name = e.name;
        c->type = e.type;
        for (const auto& a : e.args)
            c->args.push_back(Clone(*a));
        return c;
    }

    // A variable about to be written lives in a temp of its own from then on.
    void EnsureWritable(Variable& var, SourcePos pos) {
        // Inputs cannot be written, so a parameter is moved to a temp on its first assignment. The
        // whole variable is copied because the assignment may be partial: after color.a = 1 the
        // other components must still be there. Inside an if the copy is unconditional, as Select
        // needs the old value.
        if (var.op.kind == Operand::Kind::Temp)
            return;
        int t = AllocTemp(pos);
        Push(Op::Mov, t, MaskOf(var.type.dim), var.op);
        var.op = Operand{};
        var.op.kind = Operand::Kind::Temp;
        var.op.index = static_cast<std::uint16_t>(t);
        var.ownsTemp = true;
    }

    void GenAssign(const Stmt& s) {
        const Expr* target = s.target.get();
        std::vector<int> sel;
        if (target->kind == Expr::Kind::Member) {
            sel = SwizzleOf(target->name);
            if (sel.empty())
                throw CompileError(target->pos, "invalid subscript '" + target->name + "'");
            target = target->args[0].get();
        }
        if (target->kind != Expr::Kind::Ident)
            throw CompileError(s.target->pos, "only variables and their swizzles can be assigned");
        Variable* var = LookupLocal(target->name);
        if (!var) {
            if (Lookup(target->name))
                throw CompileError(target->pos, "cannot assign to the constant '" + target->name + "'");
            throw CompileError(target->pos, "undeclared identifier '" + target->name + "'");
        }
        int dim = var->type.dim;
        // Assigning a whole variable is treated as assigning all its components in order.
        if (sel.empty())
            for (int k = 0; k < dim; ++k)
                sel.push_back(k);
        std::uint8_t mask = 0;
        for (int k : sel) {
            if (k >= dim)
                throw CompileError(s.target->pos, "invalid subscript '" + s.target->name + "' for a " + TypeText(var->type));
            // One instruction writes each component once, so a target such as c.xx has no single
            // result and is refused.
            if (mask & (1u << k))
                throw CompileError(s.target->pos, "a component is written twice in '" + s.target->name + "'");
            mask = static_cast<std::uint8_t>(mask | (1u << k));
        }
        Value v = Gen(*s.value);
        RequireFloat(v, s.value->pos, "an assignment");
        if (s.op != "=") {
            // The target is read again as an expression, swizzle included, and "+=" is cut to "+"
            // for Binary.
            Value current = Gen(*s.target);
            v = Binary(s.op.substr(0, 1), current, v, s.pos);
        }
        v = Coerce(v, static_cast<int>(sel.size()), s.value->pos);
        Operand src{};
        src.kind = v.op.kind;
        src.index = v.op.index;
        for (std::size_t j = 0; j < sel.size(); ++j)
            src.swizzle[sel[j]] = v.op.swizzle[j];
        // Runs while v still holds its temp, so the variable's new register cannot be the one that
        // src reads.
        EnsureWritable(*var, s.pos);
        if (mCondition.empty()) {
            Push(Op::Mov, var->op.index, mask, src);
        } else {
            // Picks the new value where the condition holds and the old one elsewhere, and writes
            // it back to the same register. The top of mCondition already includes the enclosing
            // conditions.
            Push(Op::Select, var->op.index, mask, Broadcast(mCondition.back()), src, var->op);
        }
        Free(v);
    }

    void GenIf(const Stmt& s) {
        Value c = Gen(*s.value);
        RequireFloat(c, s.value->pos, "a condition");
        if (c.Dim() != 1)
            throw CompileError(s.value->pos, "the condition of 'if' must be a scalar");
        Operand outer{};
        bool nested = !mCondition.empty();
        if (nested)
            outer = mCondition.back();
        // Both conditions are fixed before either side runs: the sides may change what c reads.
        auto make = [&](bool negate) {
            int t = AllocTemp(s.pos);
            if (negate)
                Push(Op::Not, t, 0x1, c.op);
            else
                Push(Op::Mov, t, 0x1, c.op);
            // An inner branch counts only where the outer one does. If the outer condition is 0
            // and c is 0, the inner else starts as Not 0 = 1 and And brings it down to 0; without
            // this it would take effect.
            if (nested)
                Push(Op::And, t, 0x1, Operand{Operand::Kind::Temp, static_cast<std::uint16_t>(t), {0, 0, 0, 0}},
                     outer);
            return t;
        };
        int thenCond = make(false);
        int elseCond = s.body[1] ? make(true) : -1;
        // Must wait until both conditions are made, or the second could be given the register that
        // c is still read from.
        Free(c);
        auto run = [&](int cond, const Stmt& branch) {
            mCondition.push_back(Operand{Operand::Kind::Temp, static_cast<std::uint16_t>(cond), {0, 0, 0, 0}});
            // The branch gets a scope of its own even when it is a single declaration without
            // braces.
            mScopes.emplace_back();
            GenStatement(branch);
            PopScope();
            mCondition.pop_back();
            // The condition must survive the whole branch, since each assignment in it reads the
            // register. The else condition is held throughout the then side for the same reason.
            mTempUsed[static_cast<std::size_t>(cond)] = false;
        };
        run(thenCond, *s.body[0]);
        if (elseCond >= 0)
            run(elseCond, *s.body[1]);
    }

    const Module& mModule;
    Stage mStage;
    std::map<std::string, Variable> mGlobals;
    // Innermost scope last. Variables are handed out by pointer into these maps, so a scope must
    // not be popped while such a pointer is in use.
    std::vector<std::map<std::string, Variable>> mScopes;
    // Empty while code is unconditional. Each open if adds one entry, already combined with those
    // below it, so looking at the last one is enough.
    std::vector<Operand> mCondition;
    std::vector<bool> mTempUsed;
    int mTempHigh = 0;
    int mConstantRegisters = 0;
    int mResultDim = 4;
    std::vector<Instr> mCode;
    // Program-wide pool of constant vectors; an entry's position is part of the operands already
    // generated, so entries may be added but not moved.
    std::vector<gpu::Vec4> mLiterals;
    Operand mResult;
    std::vector<std::string> mMessages;
};

} // namespace

// Source errors come back as text, with code and constants left empty, and are not thrown to the
// caller. A compile that succeeds can also carry messages, namely warnings, so success is to be
// judged by code and not by an empty text.
CompileOutput CompileShader(std::string_view source, std::string_view entry, std::string_view profile) {
    CompileOutput out;
    Stage stage;
    if (profile == "ps_2_0")
        stage = Stage::Pixel;
    else if (profile == "vs_2_0")
        stage = Stage::Vertex;
    else {
        out.messages = Format({1, 1}, "error", "unknown profile '" + std::string(profile) + "'") + "\n";
        return out;
    }
    // Declared here so that it outlives the Generator, which reads it by reference until Run
    // returns.
    Module module;
    try {
        module = ParseShader(std::string(source));
    } catch (const CompileError& e) {
        out.messages = Format(e.pos, "error", e.what()) + "\n";
        return out;
    }
    return Generator(module, stage).Run(entry);
}

} // namespace shader
