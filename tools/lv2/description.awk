# Corrects the LV2 description JUCE 7.0.5 writes (manifest.ttl, dsp.ttl and ui.ttl), for a
# clean lv2_validate and hosts that read it right: awk -f description.awk F > F.new
#  - a choice parameter's scale points are written as normalised values while its
#    range is declared in plain units: hosts then label and pick the wrong entry.
#    Each value becomes minimum + value x (maximum - minimum), a whole number;
#  - the author's e-mail gets its mailto: scheme;
#  - the plug-in is declared a reverb, under the GPL 3 it is built under (JUCE's
#    open-source licence);
#  - every parameter with a unit declares it;
#  - port properties, which belong to ports, are not given to parameters;
#  - the property the bundle's preset stores is defined;
#  - in the UI, a feature is not listed as extension data, nor the reverse;
#  - the editor's page and the seven internal engine values, which presets set and
#    VST3 hosts do not automate, are not offered to hosts as controls (they stay
#    described, and the saved state keeps them);
#  - each factory preset says what it is in a comment: hosts (Ardour) take a preset
#    with no comment for one of the user's own.
BEGIN {
    split ("pageNum inDamp tankDamp outDamp dcCut spinDiff spinLim wander", internal, " ")
    for (i in internal) hidden["plug:" internal[i]] = 1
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
# The property lists: kept entries are printed when the list ends, the last with ";".
/^\tpatch:(writable|readable)$/ { print; inList = 1; kept = 0; next }
inList {
    if (!($1 in hidden))
        entry[++kept] = $1
    if ($0 ~ / ;$/)
    {
        for (i = 1; i <= kept; ++i)
            printf "\t\t%s %s\n", entry[i], (i < kept ? "," : ";")
        inList = 0
    }
    next
}
/foaf:mbox </ && !/mailto:/ { sub (/foaf:mbox </, "foaf:mbox <mailto:") }
FILENAME ~ /dsp\.ttl$/ && /^\ta lv2:Plugin ;/ { print "\ta lv2:Plugin, lv2:ReverbPlugin, doap:Project ;"; print "\tdoap:license <https://spdx.org/licenses/GPL-3.0-only> ;"; next }
/^\tlv2:portProperty lv2:enumeration ;/ && subject ~ /^plug:/ { next }
/^\tlv2:extensionData/ { list = "extensionData" }
/^\tlv2:optionalFeature/ { list = "optionalFeature" }
/^$/ { list = "" }
list == "extensionData" && /^\t\tui:noUserResize ,$/ { next }
list == "optionalFeature" && /^\t\topts:interface ,$/ { next }
/^\trdfs:label / {
    print
    if (subject ~ /:preset[0-9]+>$/)
    {
        name = $0; sub (/^\trdfs:label /, "", name); sub (/ ;$/, "", name)
        printf "\trdfs:comment \"A factory preset of Morvane: %s.\" ;\n", substr (name, 2, length (name) - 2)
    }
    id = subject; sub (/^plug:/, "", id)
    if (subject ~ /^plug:/ && (id in unit))
        printf "\tunits:unit units:%s ;\n", unit[id]
    next
}
{ print }
END {
    if (!corrected && FILENAME ~ /dsp\.ttl$/)
    {
        print ""
        print "<https://ostrelle.audio/plugins/morvane:Program>"
        print "\ta rdf:Property ;"
        print "\trdfs:label \"Program\" ;"
        print "\trdfs:comment \"The index of the program a preset selects.\" ;"
        print "\trdfs:range xsd:int ."
    }
}
