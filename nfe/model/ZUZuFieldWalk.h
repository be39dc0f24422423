#pragma once
// Field walk of the fiscal document trees.
//
// A group lists its fields once, in declaration order, with ZUZU_FIELDS(...).
// That gives it VisitFields(visitor), which calls visitor(name, field) for
// every field (child groups and lists included), and FieldCount. Generic code
// (comparing two trees, dumping one for a log) walks a tree through it
// instead of naming hundreds of fields by hand.

#define ZUZU_PARENS ()
#define ZUZU_EXPAND(...) ZUZU_EXPAND4(ZUZU_EXPAND4(ZUZU_EXPAND4(ZUZU_EXPAND4(__VA_ARGS__))))
#define ZUZU_EXPAND4(...) ZUZU_EXPAND3(ZUZU_EXPAND3(ZUZU_EXPAND3(ZUZU_EXPAND3(__VA_ARGS__))))
#define ZUZU_EXPAND3(...) ZUZU_EXPAND2(ZUZU_EXPAND2(ZUZU_EXPAND2(ZUZU_EXPAND2(__VA_ARGS__))))
#define ZUZU_EXPAND2(...) ZUZU_EXPAND1(ZUZU_EXPAND1(ZUZU_EXPAND1(ZUZU_EXPAND1(__VA_ARGS__))))
#define ZUZU_EXPAND1(...) __VA_ARGS__

#define ZUZU_FOR_EACH(macro, ...) __VA_OPT__(ZUZU_EXPAND(ZUZU_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define ZUZU_FOR_EACH_HELPER(macro, a1, ...) macro(a1) __VA_OPT__(ZUZU_FOR_EACH_AGAIN ZUZU_PARENS(macro, __VA_ARGS__))
#define ZUZU_FOR_EACH_AGAIN() ZUZU_FOR_EACH_HELPER

#define ZUZU_VISIT_ONE(f) v(#f, f);
#define ZUZU_COUNT_ONE(f) +1

#define ZUZU_FIELDS(...)                                                            \
    static constexpr int FieldCount = 0 ZUZU_FOR_EACH(ZUZU_COUNT_ONE, __VA_ARGS__); \
    template <class V>                                                              \
    void VisitFields(V&& v)                                                         \
    {                                                                               \
        ZUZU_FOR_EACH(ZUZU_VISIT_ONE, __VA_ARGS__)                                  \
    }                                                                               \
    template <class V>                                                              \
    void VisitFields(V&& v) const                                                   \
    {                                                                               \
        ZUZU_FOR_EACH(ZUZU_VISIT_ONE, __VA_ARGS__)                                  \
    }
