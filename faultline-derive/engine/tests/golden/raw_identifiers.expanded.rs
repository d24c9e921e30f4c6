#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for r#Type {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.r#type.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for r#Type {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { r#type } = self;
        __formatter.write_str("raw")
    }
}
#[allow(deprecated, unused_qualifications,)]
#[automatically_derived]
impl ::core::convert::From<std::io::Error> for r#Type {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::io::Error) -> Self {
        r#Type { r#type: source, }
    }
}

