// Seeds of the script targets, shared by the compiler's and the compiled image's.
#pragma once

// Small scripts that reach the compiler's statement kinds: labels, operators
// and functions, blocks and their ends, message blocks with escapes, strings
// with escapes, comments, Shift-JIS text and line ends of both kinds.
inline const char* const kScriptSeeds[] = {
    ":Main\r\n@1 = 2 + 3 * (4 - @2) / 5 % 6\r\n@@3 = -@1 << 2 | 0x1F & ~010\r\nEnd\r\n",
    ":A\nIf2 @1 == 1 && @2 != 2 || !@3\n  Wait 1\nElse\n  Jump \"B\"\nEndIf\n:B\nReturn\n",
    "Switch @5\nCase 1\n  @6 = 1\n  Break\nCase 2, 3\n  Continue\nEndSwitch\n",
    "@1 = 0\nIf2 @1 < 10\n  @1 = @1 + 1\n  Continue\nEndIf\nCall \"Sub\"\n:Sub\nReturn\n",
    "{3\n\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\\Col(255, 0)text\\n\n\x95\x5C\\p}\n",
    "RegSetStr 100, 4, \"a\\\"b\\\\c\"\nDebugS \"x\" // a comment\nRegSet 1, 2, 3, -4, %Random(10)\n",
    "@1 = %Sin(90) + %Cos(@2) * 1.5\n@3[@4] = @5[2]\n@@6 = @@7[@8]\n",
    ":L1\n:L2\n:l1\nJump \"L2\"\n",
    "\xEF\xBB\xBF:Start\r\n\tWait 16 // tab\r\n",
    "{0\n\\Voice(\"01_00001\")\\Name(\"x\")\\Face(3)\\w20\\r\n}\n",
};
