# Corrects the LV2 description JUCE 7.0.5 writes (dsp.ttl), in place of the file
# it reads: awk -f description.awk dsp.ttl > dsp.ttl.new
#  - a choice parameter's scale points are written as normalised values while its
#    range is declared in plain units: hosts then label and pick the wrong entry.
#    Each value becomes minimum + value x (maximum - minimum), a whole number;
#  - the author's e-mail gets its mailto: scheme;
#  - the plug-in is declared a reverb;
#  - every parameter with a unit declares it.
BEGIN {
    unit["focusRecovery"] = "ms"; unit["preDelay"] = "ms"; unit["decay"] = "s"
    unit["focusStrength"] = "pc"; unit["diffusion"] = "pc"; unit["colorAir"] = "pc"
    unit["colorWarmth"] = "pc"; unit["roomSize"] = "pc"; unit["width"] = "pc"
    unit["modDepth"] = "pc"; unit["mix"] = "pc"
    unit["dampingHiFreq"] = "hz"; unit["dampingLoFreq"] = "hz"; unit["modRate"] = "hz"
    unit["eqHiCut"] = "hz"; unit["eqLoCut"] = "hz"; unit["inHiCut"] = "hz"; unit["inLoCut"] = "hz"
    unit["inputGain"] = "db"; unit["outputGain"] = "db"
}
# Runs once on a freshly generated file: a corrected one says so on its first line.
NR == 1 && /^# corrected/ { corrected = 1 }
NR == 1 && !corrected { print "# corrected: choice scale points in plain units, mailto:, class, units" }
corrected { print; next }
/^[^ \t@#]/ { subject = $1; minimum = ""; maximum = "" }
/^\tlv2:minimum / { minimum = $2 + 0 }
/^\tlv2:maximum / { maximum = $2 + 0 }
/^\t\trdf:value / && minimum != "" && maximum != "" {
    value = $2 + 0
    plain = minimum + value * (maximum - minimum)
    printf "\t\trdf:value %d ;\n", (plain >= 0 ? int (plain + 0.5) : -int (-plain + 0.5))
    next
}
/foaf:mbox </ && !/mailto:/ { sub (/foaf:mbox </, "foaf:mbox <mailto:") }
/^\ta lv2:Plugin ;/ { print "\ta lv2:Plugin, lv2:ReverbPlugin ;"; next }
/^\trdfs:label / {
    print
    id = subject; sub (/^plug:/, "", id)
    if (subject ~ /^plug:/ && (id in unit))
        printf "\tunits:unit units:%s ;\n", unit[id]
    next
}
{ print }
