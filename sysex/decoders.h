// The decoders the manufacturer dispatch hands a message to. Each appends its
// text to the decoder's result.
#pragma once

namespace seqlens {

class SysExDecoder;

// Yamaha 43 10: XG parameter change; 43 00 bulk dump; 43 20 dump request.
void decodeXgParameterChange(SysExDecoder& d);
void decodeXgBulkDump(SysExDecoder& d);
void decodeXgDumpRequest(SysExDecoder& d);
// XG high address 02 (effect 1) and 03 (effect 2).
void decodeXgEffect(SysExDecoder& d);
// XG high address 04: vocal harmony and vocal effect parameters.
void decodeXgSpecialEffect(SysExDecoder& d);
// Yamaha 43 73: keyboard and Clavinova messages.
void decodeKeyboardMessage(SysExDecoder& d);
// Yamaha 43 7E: style section and keyboard control.
void decodeStyleControl(SysExDecoder& d);

}  // namespace seqlens
