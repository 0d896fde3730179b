// Lumetra's base script. The app fills the parameter line below, puts its include folder in front of
// each include and appends the call of one command (RunGetSelectionConfig(), RunGetImage() or
// RunPushImage()). The parameters are an E4X literal of CDATA texts: any path stays intact, where a
// string literal would break on a backslash or a quote.
#include "json2.js"
#include "utils.js"
#include "lumetra.jsx"
#include "run.jsx"

var LUMETRA_PARAMS = <p><pid><![CDATA[${pid}]]></pid><type><![CDATA[${type}]]></type><include_folder><![CDATA[${include_folder}]]></include_folder><callback_tag><![CDATA[${callback_tag}]]></callback_tag><padding><![CDATA[${padding}]]></padding><is_follow_size><![CDATA[${is_follow_size}]]></is_follow_size><input_size><![CDATA[${input_size}]]></input_size><amplify><![CDATA[${amplify}]]></amplify><output_folder><![CDATA[${output_folder}]]></output_folder><callback_file_name><![CDATA[${callback_file_name}]]></callback_file_name><config_file_name><![CDATA[${config_file_name}]]></config_file_name><origin_file_name><![CDATA[${origin_file_name}]]></origin_file_name><mask_file_name><![CDATA[${mask_file_name}]]></mask_file_name><extend_file_name><![CDATA[${extend_file_name}]]></extend_file_name><extend_ori_file_name><![CDATA[${extend_ori_file_name}]]></extend_ori_file_name><ai_file_name><![CDATA[${ai_file_name}]]></ai_file_name><extra_data><![CDATA[${extra_data}]]></extra_data><DEBUG><![CDATA[${DEBUG}]]></DEBUG></p>;
