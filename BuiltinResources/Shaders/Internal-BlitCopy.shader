// Plain copies for blits and image filters: the texture bound as "_MainTex" replaces what is there, with no
// blending, depth or culling in the way.
Shader "Hidden/BlitCopy" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Pass {
			ZTest Always
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			SetTexture [_MainTex] { combine texture }
		}
	}
	Fallback Off
}
