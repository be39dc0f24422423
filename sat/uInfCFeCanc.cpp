/*
 * Maps the content of a cancellation to XML, with the version, the identifier and the cancelled
 * key as attributes and the rest as nested groups. Options belong to the entry before them, so
 * each date format must follow its own Date or Time entry.
 */
#include "sat/uInfCFeCanc.h"

const TModelClass& TinfCFeCanc::ClassInfo()
{
    // chCanc is the one attribute without XMLNull_IF_Zero and XMLNot_Add_If_Null. The formats give
    // fixed widths without separators: 5 March 2020 becomes 20200305 and 09:07:05 becomes 090705.
    // InfAdicCanc may be null here, unlike the other four groups, which are created with the
    // object.
    static const TModelClass info = TModelClassBuilder<TinfCFeCanc>("TinfCFeCanc")
                                        .Prop("versao", &TinfCFeCanc::versao)
                                        .XMLAttribute()
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("Id", &TinfCFeCanc::Id)
                                        .XMLAttribute()
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Prop("chCanc", &TinfCFeCanc::chCanc)
                                        .XMLAttribute()
                                        .Date("dEmi", &TinfCFeCanc::dEmi)
                                        .XMLDateFormat("YYYYMMDD")
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Time("hEmi", &TinfCFeCanc::hEmi)
                                        .XMLDateFormat("HHMMSS")
                                        .XMLNull_IF_Zero()
                                        .XMLNot_Add_If_Null()
                                        .Object("ide", &TinfCFeCanc::ide)
                                        .Object("emit", &TinfCFeCanc::emit)
                                        .Object("dest", &TinfCFeCanc::dest)
                                        .Object("total", &TinfCFeCanc::total)
                                        .Object("InfAdicCanc", &TinfCFeCanc::InfAdicCanc)
                                        .Build();
    return info;
}
