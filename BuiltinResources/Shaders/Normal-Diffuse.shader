// The default lit shader: a texture modulated by the colour and the fixed-function lights. Built-in materials
// and primitives use it.
Shader "Diffuse" {
	Properties {
		_Color ("Main Color", Color) = (1,1,1,1)
		_MainTex ("Base (RGB)", 2D) = "white" {}
	}
	SubShader {
		Pass {
			Material { Diffuse [_Color] Ambient [_Color] }
			Lighting On
			SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }
		}
	}
	Fallback "VertexLit"
}
