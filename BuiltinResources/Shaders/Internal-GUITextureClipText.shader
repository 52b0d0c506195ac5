// GUI text: the glyph coverage in the alpha of the font texture set as "_MainTex", coloured by "_Color". The
// second stage multiplies in the alpha of the global clip texture, so text outside the current GUI clip rectangle
// does not show.
Shader "Hidden/Internal-GUITextureClipText" {
	Properties {
		_MainTex ("Font Texture", 2D) = "white" {}
		_Color ("Text Color", Color) = (1,1,1,1)
	}
	SubShader {
		Tags { "ForceSupported" = "True" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest Always
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			BindChannels {
				Bind "vertex", vertex
				Bind "texcoord", texcoord
			}
			SetTexture [_MainTex] { constantColor [_Color] combine constant, constant * texture }
			SetTexture [_GUIClipTexture] { combine previous, previous * texture }
		}
	}
}
