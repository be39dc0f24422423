/*
 * Loops that add up character values times weights, from the left or from the right, for the
 * check-digit functions in the header. No character is validated here, and empty text gives 0.
 */
#include "platform/uCheckDigit.h"

#include <initializer_list>

int WeightedSum(std::string_view digits, std::initializer_list<int> weights)
{
    int sum = 0;
    auto w = weights.begin();
    for (size_t i = 0; i < digits.size() && w != weights.end(); ++i, ++w) sum += CheckDigitValue(digits[i]) * *w;
    return sum;
}

int WeightedSumFromRight(std::string_view digits, int firstWeight, int lastWeight)
{
    int sum = 0;
    int weight = firstWeight;
    for (size_t i = digits.size(); i-- > 0;) {
        sum += CheckDigitValue(digits[i]) * weight;
        weight = weight >= lastWeight ? firstWeight : weight + 1;
    }
    return sum;
}

int GS1CheckDigit(std::string_view digits)
{
    int sum = 0;
    bool three = true;
    for (size_t i = digits.size(); i-- > 0;) {
        sum += CheckDigitValue(digits[i]) * (three ? 3 : 1);
        three = !three;
    }
    // The outer % 10 turns 10 into 0: sum 57 gives 3, sum 60 gives 0.
    return (10 - sum % 10) % 10;
}
